/*
 * Looks for newer versions of the installed products on the update server, downloads the installer
 * for the target and offers it. The periodic path runs from timer_step through check_for_updates,
 * which fills the upgrade path, to on_update_available and download_update; the transfer's
 * callbacks then lead to finish_download and offer_installer. The host's mutex guards the
 * preferences, the upgrade path and pending_, and is released during queries and file work.
 * start_mutex_ orders the start of a download against stop. pending_ exists while a transfer is
 * wanted, and callbacks that find none end it or fail it.
 */
#include "kelm/socket/agent/software_update.h"

#include <array>
#include <random>
#include <set>
#include <utility>

#include "kelm/directory_manager.h"
#include "kelm/log.h"
#include "kelm/main_thread_queue.h"
#include "kelm/socket/agent/file_transfer_values.h"
#include "kelm/socket/installer_file.h"
#include "kelm/socket/update_query.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_operations.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

constexpr uint64_t progress_period_ms = 1000;
// An offline node asks at most this often, rather than at every 10 s step.
constexpr uint64_t retry_period_ms = 3600000;
// The progress answer that stops a transfer nobody waits for.
constexpr int32_t stop_transfer = 99999;

std::string downloads_folder() {
    return directory_manager::instance().get_directory(directory_manager::downloads_directory);
}

// Sixteen random characters keep two downloads of one version from writing to the same temporary
// file. The generator is shared by all callers, hence the mutex.
std::string random_prefix() {
    static constexpr std::string_view alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    // Both bounds are inclusive, so the upper one is the last index: 61 for the 62 characters.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string prefix(16, '\0');
    std::lock_guard lock(mutex);
    for (char& c : prefix) c = alphabet[pick(generator)];
    return prefix;
}

// Each product line once, with its lowest installed version.
std::set<product_version_info> lowest_version_per_product_line(const installed_product_map& products) {
    // The set sorts the versions of all products, which puts one product line's versions side by
    // side, lowest first. With versions 3 and 5 of one line and 2 of another, 3 and 2 are kept.
    std::set<product_version_info> all;
    for (const auto& [name, product] : products) all.insert(product.versions.begin(), product.versions.end());
    std::set<product_version_info> kept;
    const product_version_info* last = nullptr;
    for (const product_version_info& version : all) {
        if (last && version.is_same_product(*last)) continue;
        // Points into the kept set, whose elements do not move when more are inserted.
        last = &*kept.insert(version).first;
    }
    return kept;
}

// The server's latest version, which also names the installer's file in the downloads folder: an
// answer whose name would lead elsewhere is refused like a failed query.
product_version_info checked_latest_version(const product_version_info& version, const std::atomic<bool>& stop,
                                            bool& failed) {
    const product_version_info latest = query_latest_version(version, &stop, &failed);
    if (is_safe_received_file_name(latest.get_installer_name())) return latest;
    log_warning << "Latest version for " << version.get_installer_name() << " refused: its installer name "
                << latest.get_installer_name() << " is no plain file name";
    // Returning the version asked about means "nothing newer", and the flag tells that apart from
    // a real answer of that kind.
    failed = true;
    return version;
}

bool is_installed(const installed_product_map& products, const product_version_info& version) {
    for (const auto& [name, product] : products)
        for (const product_version_info& installed : product.versions)
            if (installed == version) return true;
    return false;
}

}  // namespace

// The same version gives the same path every time, which is how is_installer_downloaded finds a
// file from an earlier run.
std::string installer_download_path(const product_version_info& version) {
    return join_path(downloads_folder(), version.get_installer_name(), "");
}

// Each call draws a new prefix, so the caller must keep the result rather than ask again. The file
// lies in the same folder as the final one.
std::string temporary_download_path(const product_version_info& version) {
    return join_path(downloads_folder(), random_prefix() + version.get_installer_name(), "");
}

std::string update_status_text(int32_t code) {
    static constexpr std::array<std::pair<int32_t, const char*>, 5> texts{{
        {18, "A more recent version is installed on the system."},
        {126, "An update is ready to install."},
        {134, "An update is available for download."},
        {46, "The selected version is not installed on the system."},
        {69, "The latest available version is selected."},
    }};
    for (const auto& [known, text] : texts)
        if (known == code) return text;
    // An unknown code gives an empty text.
    return {};
}

software_update::software_update(software_update_host host) : host_(std::move(host)) {}

software_update::~software_update() { stop(); }

// The flag goes up before the lock is taken. A start that gets start_mutex_ later sees the flag
// and returns; one that had it earlier has its transfer running by now, and the cancel reaches it.
void software_update::stop() {
    stopping_.store(true);
    {
        // A download being started now is running once this lock is had, and is cancelled below.
        std::lock_guard start_lock(start_mutex_);
    }
    cancel_download();
}

// Runs one check when it is due and goes on to the download if the target has an upgrade. Network
// work is done between the two locked blocks, not inside them.
void software_update::timer_step() {
    if (stopping_.load()) return;
    {
        std::lock_guard lock(host_.mutex);
        if (!host_.prefs.is_check_due(host_.prefs.frequency)) return;
        const uint64_t now = get_time_ms();
        // After a failed attempt at 1,000,000 ms, the next one is made no earlier than 4,600,000
        // ms.
        if (last_attempt_failed_ && now - last_attempt_ms_ < retry_period_ms) return;
        last_attempt_ms_ = now;
        // Assumed failed until the check has run, so each early return below leaves the retry
        // delay in force.
        last_attempt_failed_ = true;
    }
    // The configured frequency was tested above; the check itself is asked for with 0, as in
    // check_now.
    if (!is_update_server_reachable(&stopping_) || !check_for_updates(0)) return;
    product_version_info target;
    {
        std::lock_guard lock(host_.mutex);
        last_attempt_failed_ = false;
        // Renewed only once a check has run: an unreachable server does not postpone the next one.
        host_.prefs.last_check = timing::date_time::now();
        if (!host_.self.has_upgrade_target(host_.self.target_pvi)) return;
        // Copied, because target_pvi may change once the lock is released.
        target = host_.self.target_pvi;
    }
    on_update_available(target);
}

// Returns true when all product lines were asked, even if some answers failed; that is kept in
// last_check_failed_. False means the check was not due or was stopped, and the old upgrade path
// stands.
bool software_update::check_for_updates(software_update_preferences::check_frequency_t frequency) {
    std::set<product_version_info> queried;
    {
        std::lock_guard lock(host_.mutex);
        if (stopping_.load() || !host_.prefs.is_check_due(frequency)) return false;
        // A copy, so the installed products may change while the server is being asked.
        queried = lowest_version_per_product_line(host_.self.installed_products);
    }
    upgrade_path_map path;
    bool any_failed = false;
    for (const product_version_info& version : queried) {
        bool failed = false;
        // Maps the lowest installed version to the latest one: with 3 and 5 installed and 6 on the
        // server, the entry is 3 to 6.
        path.emplace(version, checked_latest_version(version, stopping_, failed));
        any_failed = any_failed || failed;
    }
    // Cancelled answers would replace a good upgrade path with nothing newer.
    if (stopping_.load()) return false;
    std::lock_guard lock(host_.mutex);
    // Replaced as a whole under the lock, so a reader never meets a half-filled path.
    host_.self.upgrade_path = std::move(path);
    last_check_failed_ = any_failed;
    return true;
}

// Tells a check in which a query failed from one that found nothing newer, as check_for_updates
// returns true for both.
bool software_update::has_last_check_failed() const {
    std::lock_guard lock(host_.mutex);
    return last_check_failed_;
}

// Announces the update, then either offers an installer already on disk or starts the download.
void software_update::on_update_available(const product_version_info& current) {
    product_version_info latest;
    {
        std::lock_guard lock(host_.mutex);
        latest = host_.self.find_upgrade_target(current);
        // Another check may have replaced the path since the caller looked.
        if (!latest.is_newer_than(current) || is_installed(host_.self.installed_products, latest)) return;
    }
    show_status_message("An update for " + current.get_base_name() + " is available.");
    post_gui_event(gui_event_update_display, {});
    if (is_installer_downloaded(latest)) {
        const std::string path = installer_download_path(latest);
        if (is_signed_installer_file(path)) {
            log_info << "Using previously downloaded installer file " << latest.get_installer_name();
            offer_installer(path);
            return;
        }
        // If the bad file cannot be deleted it still occupies the final path, so no download is
        // started.
        if (!discard_invalid_installer(path)) return;
    }
    download_update(latest);
}

bool software_update::is_installer_downloaded(const product_version_info& version) const {
    return system::file_exists(installer_download_path(version));
}

// The warning does not end the check: the queries are tried even when the server seemed out of
// reach.
bool software_update::check_now() {
    warn_if_server_unreachable();
    return check_for_updates(0);
}

void software_update::warn_if_server_unreachable() {
    // No warning while stopping: the reachability test watches the same flag, so its answer may
    // say nothing about the server.
    if (is_update_server_reachable(&stopping_) || stopping_.load()) return;
    const std::string text = "Cannot reach remote site : " + update_server_url() + ". Check your internet connection?";
    show_status_message("Warning : " + text);
    log_warning << text;
}

// Fetches the link, then replaces any running transfer with a new one. The link is asked for
// before start_mutex_ is taken, so stop does not wait for that lock during a query.
void software_update::download_update(const product_version_info& version) {
    warn_if_server_unreachable();
    const std::string url = query_download_link(version, &stopping_);
    if (stopping_.load()) return;
    if (url.empty()) {
        const std::string text = "Could not obtain a URL for : " + version.get_installer_name();
        show_status_message("Error : " + text);
        log_error << text;
        return;
    }
    std::lock_guard start_lock(start_mutex_);
    // Looked at again under the lock, because stop may have run between the first look and this
    // point.
    if (stopping_.load()) return;
    // A transfer still running would complete against the new record: it ends first, and its
    // completion reports it.
    cancel_download();
    const std::string temporary_path = temporary_download_path(version);
    {
        std::lock_guard lock(host_.mutex);
        // The record has to stand before the transfer starts: on_progress stops a transfer without
        // one, and finish_download reports it as inconsistent.
        pending_ = std::make_unique<pending_download>(
            pending_download{temporary_path, installer_download_path(version), 0});
    }
    system::make_directories(downloads_folder());
    const status_t status = start_download(url, temporary_path);
    // Success here means only that the transfer has started; its end arrives in on_complete.
    if (status.is_success()) {
        show_status_message(status.get_message());
        return;
    }
    {
        std::lock_guard lock(host_.mutex);
        // Nothing is running, so the record is dropped before the failure is shown.
        pending_.reset();
    }
    on_download_failed(status);
}

// Returning 0 lets the transfer go on. Calls that come within a second of the last accepted one
// skip both the base class and the message, so the GUI queue is not flooded.
int32_t software_update::on_progress(int64_t total, int64_t received) {
    {
        std::lock_guard lock(host_.mutex);
        if (!pending_) return stop_transfer;
        const uint64_t now = get_time_ms();
        if (now - pending_->progress_time_ms < progress_period_ms) return 0;
        pending_->progress_time_ms = now;
    }
    http_async_download::on_progress(total, received);
    // The half rounds to the nearest whole percent: a progress of 0.456 becomes 46.1 and is cut to
    // 46.
    const int32_t percent = static_cast<int32_t>(get_progress() * 100.0f + 0.5f);
    show_status_message("Downloading update : " + std::to_string(percent) + "% complete");
    return 0;
}

// A failed transfer drops its record here; for a successful one finish_download takes it over.
// Both kinds of failure end in on_download_failed, and the returned status is that of the step
// that failed.
status_t software_update::on_complete(const status_t& status) {
    http_async_download::on_complete(status);
    if (!status.is_success()) {
        {
            std::lock_guard lock(host_.mutex);
            pending_.reset();
        }
        on_download_failed(status);
        return status;
    }
    const status_t finished = finish_download();
    if (!finished.is_success()) {
        on_download_failed(finished);
        return finished;
    }
    show_status_message(status.get_message());
    // On this thread rather than posted: a task holding the agent could outlive it. The file has
    // just passed the installer test.
    offer_installer(finished.get_message());
    return status;
}

// Success carries the final path as its message. The files are worked on without the agent
// mutex: checking a large installer's signature takes a while.
status_t software_update::finish_download() {
    std::unique_ptr<pending_download> pending;
    {
        std::lock_guard lock(host_.mutex);
        // Taking the record out under the lock makes this the sole owner, so the paths stay valid
        // while the files are worked on, and a second completion finds nothing.
        pending = std::move(pending_);
    }
    if (!pending) return status_t(-1, "The download completed in an inconsistent state");
    const std::string& temporary = pending->temporary_path;
    if (!system::file_exists(temporary))
        return status_t(-1, "The temporary file '" + temporary + "' could not be found.");
    // An installer's texts and the maker's signature: a file kept under the final name that the
    // later tests refuse would never be downloaded again.
    if (!is_signed_installer_file(temporary)) {
        if (system::delete_file(temporary)) return status_t(-1, "The downloaded file failed validation and was removed.");
        return status_t(-1,
                        "The downloaded file failed validation but could not be removed. You should delete the file "
                        "manually.");
    }
    // The final name appears only after the signature test, so an interrupted or refused download
    // does not show up as a downloaded installer.
    if (!system::move_file(temporary, pending->final_path))
        return status_t(-1, "Failed to move file to final destination.");
    return status_t(0, pending->final_path);
}

void software_update::on_download_failed(const status_t& status) {
    log_error << "Download failed with status : " << status.get_message() << "[" << status.get_code() << "]";
    show_status_message(status.get_message());
}

// For a path whose file has not been tested yet; on_complete skips this and calls offer_installer,
// having tested the file already.
void software_update::on_installer_downloaded(const std::string& path) {
    if (!is_signed_installer_file(path)) {
        show_status_message("The file : " + path + " is not a valid installer file.");
        return;
    }
    offer_installer(path);
}

// Does not test the file itself: the caller must have checked the signature first.
void software_update::offer_installer(const std::string& path) {
    int32_t action = 0;
    {
        std::lock_guard lock(host_.mutex);
        action = host_.prefs.update_action;
    }
    // Action 2 asks the GUI to install; with any other value the user is only told that the
    // installer is ready.
    if (action == 2) {
        post_gui_event(gui_event_install_update, path);
        return;
    }
    show_status_message("The installer : " + path + " has been downloaded and is ready to install.");
}

// True means the path is free and a new download may follow; false means the file is still there,
// and the user has been told.
bool software_update::discard_invalid_installer(const std::string& path) {
    log_warning << "The file " << path << " is no signed installer: it is deleted and downloaded anew.";
    if (system::delete_file(path)) return true;
    show_status_message("The file : " + path + " is not a valid installer file.");
    return false;
}

void software_update::show_status_message(const std::string& text) { post_gui_event(gui_event_status_message, text); }

// Hands the text to the host's dispatcher through the main thread's queue; without a dispatcher
// the event is dropped. The event id is the host's gui_id plus the offset, read under the host's
// mutex.
void software_update::post_gui_event(int32_t offset, const std::string& text) {
    if (!host_.dispatch_gui_event) return;
    int32_t id = 0;
    {
        std::lock_guard lock(host_.mutex);
        id = host_.gui_id + offset;
    }
    // The task holds copies only: it may run after the agent is gone.
    main_thread_queue::instance().post([dispatch = host_.dispatch_gui_event, id, text] { dispatch(id, text); });
}

}  // namespace kelm::socket
