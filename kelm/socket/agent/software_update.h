#pragma once
// The agent's software update: the check on its 10000 ms timer, the upgrade path it keeps in the
// node's own record, the download of a newer installer of the local target's product with its
// progress, the installer's validation, and what follows: a status line, or the installation
// through the controller GUI. The questions to the server are in update_query.h; whether a check
// is due, in software_update_preferences.h.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kelm/product_version_info.h"
#include "kelm/socket/http_async_download.h"
#include "kelm/socket/software_update_preferences.h"
#include "kelm/socket/system_info.h"

namespace kelm::socket {

// Ids of the controller GUI's events, added to the agent's gui_id.
inline constexpr int32_t gui_event_status_message = 3052;  // text: the status line
inline constexpr int32_t gui_event_install_update = 3057;  // text: the installer to install
inline constexpr int32_t gui_event_update_display = 3058;  // refresh the update display

// What the update client uses of the agent. Everything behind the references is guarded by mutex.
struct software_update_host {
    std::recursive_mutex& mutex;
    system_info& self;
    software_update_preferences& prefs;
    const int32_t& gui_id;
    // Hands an event of type 2 with that id and text to the controller GUI. Posted through the
    // main-thread task queue, so it runs on the GUI thread. Empty: there is no GUI.
    std::function<void(int32_t id, const std::string& text)> dispatch_gui_event;
};

// The downloads folder, then the installer file name of the version.
std::string installer_download_path(const product_version_info& version);
// The same with 16 random letters and digits before the file name, different at each call.
std::string temporary_download_path(const product_version_info& version);

// The GUI's update state texts (codes 18, 46, 69, 126, 134); empty for another code.
std::string update_status_text(int32_t code);

// The operations that talk to the server block for seconds and are never called with the agent
// mutex held: the transfer's own calls take it.
class software_update : public http_async_download {
public:
    explicit software_update(software_update_host host);
    // Stops. Not with the agent mutex held.
    ~software_update() override;
    software_update(const software_update&) = delete;
    software_update& operator=(const software_update&) = delete;

    // Cancels the requests and the download in flight, waits for the download's end, and makes
    // every later operation return at once. Any thread but the transfer's; not with the agent
    // mutex held.
    void stop();

    // The timer's step: when a check is due and the server answers, check, renew the last check
    // time, then take the local target's newer version, if any, down the road of
    // on_update_available. A server that did not answer is tried again an hour later at the
    // earliest, however often the step runs.
    void timer_step();

    // When the gate lets it (frequency 0: always), asks the server for the latest version of the
    // lowest installed version of every product line and replaces the upgrade path with the
    // answers. Blocks for the questions, without the agent mutex. False when it did not run, or
    // was stopped before it could store the answers.
    bool check_for_updates(software_update_preferences::check_frequency_t frequency);
    // Whether a question of the last check that ran went unanswered: its versions then map to
    // themselves, which must not read as "nothing newer exists".
    bool has_last_check_failed() const;

    // The upgrade path's newer version of current's product, unless it is installed already:
    // announced, then the installer already downloaded is used, or a download starts. A file at
    // the installer's name that fails the installer test is deleted and downloaded anew.
    void on_update_available(const product_version_info& current);

    // The operator's check: warns on the status line when the server cannot be reached, then
    // checks whatever the preferences say. Blocks for the questions.
    bool check_now();

    bool is_installer_downloaded(const product_version_info& version) const;

    // Asks for the version's download link and starts its download into a temporary file of the
    // downloads folder. A download still running is cancelled first. Blocks for the questions.
    void download_update(const product_version_info& version);

    // On the transfer thread: at most one status line a second; non-zero stops the transfer when
    // no download is pending.
    int32_t on_progress(int64_t total, int64_t received) override;
    // On the transfer thread: a failed download is reported; a complete one is validated (its
    // installer texts and the maker's signature) and moved to its final name, or deleted.
    status_t on_complete(const status_t& status) override;

    // A file that fails the installer test (texts and signature) is reported; a valid installer
    // is offered.
    void on_installer_downloaded(const std::string& path);

    // The status line of the controller GUI, which also logs the text.
    void show_status_message(const std::string& text);

private:
    struct pending_download {
        std::string temporary_path;
        std::string final_path;
        uint64_t progress_time_ms = 0;  // of the last progress line
    };

    // Takes the pending record and moves its validated file to the final name, the message of
    // a success.
    status_t finish_download();
    void on_download_failed(const status_t& status);
    // The warning line when the server does not answer; not when stopping.
    void warn_if_server_unreachable();
    // The "ready to install" line, or with the update action "Download and Install", the
    // installation event to the controller GUI.
    void offer_installer(const std::string& path);
    // True when the file that failed the installer test is gone.
    bool discard_invalid_installer(const std::string& path);
    void post_gui_event(int32_t offset, const std::string& text);

    software_update_host host_;
    std::unique_ptr<pending_download> pending_;  // under host_.mutex
    std::mutex start_mutex_;                      // one download started at a time
    std::atomic<bool> stopping_{false};
    uint64_t last_attempt_ms_ = 0;       // of the last step that asked the server; under host_.mutex
    bool last_attempt_failed_ = false;  // under host_.mutex
    bool last_check_failed_ = false;    // under host_.mutex
};

}  // namespace kelm::socket
