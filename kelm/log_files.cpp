// The file side of the log manager: where the log files lie and how they are named, the
// opening lines, the batch write through a temporary file, rotation by size and expiry.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <system_error>

#include "kelm/config_singleton.h"
#include "kelm/log_manager.h"
#include "kelm/platform/host.h"
#include "kelm/string_utils.h"
#include "kelm/system/directory_listing.h"
#include "kelm/system/file_operations.h"
#include "kelm/timing/clock.h"
#include "kelm/version.h"

namespace kelm {
namespace {

constexpr uint64_t size_check_period_ms = 300000;
constexpr uint64_t expiry_scan_period_ms = 43200000;
constexpr uintmax_t max_log_file_size = 52428800;

// Set once by the entry before the first log line; a lock keeps later changes (tests) safe.
std::mutex log_folder_mutex;
std::string log_folder = "./";

std::string file_name_suffix(const timing::date_time& time) {
    return string_format("_%d-%02d-%02d_%02dh%02dm%02ds", time.year, time.month, time.day, time.hour, time.minute,
                         time.second);
}

}  // namespace

void log_manager::set_log_folder(const std::string& folder) {
    std::lock_guard lock(log_folder_mutex);
    log_folder = folder;
}

std::string log_manager::get_log_folder() {
    std::lock_guard lock(log_folder_mutex);
    return log_folder;
}

std::string log_manager::get_log_file_path() const {
    std::lock_guard state(state_mutex_);
    return string_utils::remove_extension(join_path(get_log_folder(), file_name_, "")) + file_name_suffix_ + ".txt";
}

std::string log_manager::get_temp_file_path() const {
    std::lock_guard state(state_mutex_);
    return temp_file_path_;
}

void log_manager::open_log_file() {
    // Named per process: two programs logging into one folder must not share a batch file.
    temp_file_path_ =
        join_path(get_log_folder(), "__tmp_" + std::to_string(platform::process_id()) + "_" + file_name_, "");
    opening_time_ = timing::date_time::now();
    set_retention_days(config_singleton::instance().get_log_retention_days());
    file_name_suffix_ = file_name_suffix(opening_time_);

    const std::string path = get_log_file_path();
    std::cout << "Initializing Log File : " << path << std::endl;
    // Never truncated: a second program (or a rotation) opening the same name within the same
    // second appends to the file instead of wiping the lines already in it.
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file) {
        log_file_ok_.store(false);
        std::cout << "Error: \nunable to open log file : " << path << std::endl;
        return;
    }
    file.close();
    log_file_ok_.store(true);
    add_message(get_version_text(), log_level_info, {}, timing::date_time::now(), {});
    add_message("Beginning of log file.", log_level_info, {}, timing::date_time::now(), {});
}

void log_manager::set_retention_days(int64_t days) {
    expiry_time_ = opening_time_;
    for (int64_t day = 0; day < days; ++day) expiry_time_ = expiry_time_.previous_day();
}

void log_manager::write_messages(const std::list<log_message>& batch) {
    std::ofstream temp(temp_file_path_, std::ios::binary | std::ios::trunc);
    if (!temp) {
        log_file_ok_.store(false);
        std::cout << "Error: \nunable to open log file : " << temp_file_path_ << std::endl;
        return;
    }
    log_file_ok_.store(true);
    for (const log_message& message : batch) {
        const std::string line = format_line(message);
        std::cout << line << '\n';
        temp << line << '\n';
    }
    std::cout.flush();
    temp.close();
    append_temp_file();
    check_log_file_size();
}

void log_manager::append_temp_file() {
    // A failed append loses this batch only, like a failed copy would; the next batch goes on.
    {
        std::ifstream temp(temp_file_path_, std::ios::binary);
        std::ofstream log(get_log_file_path(), std::ios::binary | std::ios::app);
        if (temp && log) log << temp.rdbuf();
    }
    // Named per process, the file would otherwise stay behind after every run.
    std::error_code ignored;
    std::filesystem::remove(temp_file_path_, ignored);
}

void log_manager::check_log_file_size() {
    const uint64_t now = get_time_ms();
    if (now - last_size_check_ms_ <= size_check_period_ms) return;
    last_size_check_ms_ = now;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(get_log_file_path(), error);
    if (!error && size > max_log_file_size) open_log_file();
}

void log_manager::delete_expired_log_files() {
    {
        std::lock_guard state(state_mutex_);
        collect_expired_log_files();
    }
    std::vector<std::string> taken;
    {
        std::lock_guard lock(queue_mutex_);
        taken.swap(expired_files_);
    }
    for (const std::string& path : taken) system::delete_file(path);  // a folder is never deleted
}

void log_manager::collect_expired_log_files() {
    const uint64_t now = get_time_ms();
    if (now < last_expiry_scan_ms_ + expiry_scan_period_ms) return;
    last_expiry_scan_ms_ = now;
    auto listing = std::make_shared<system::file_structure>();
    system::list_directory(listing, get_log_folder(), 1,
                           system::file_kind::archive | system::file_kind::directory | system::file_kind::normal, false,
                           false);
    for (const auto& entry : listing->children)
        if (entry->get_modification_date().get_day_number() < expiry_time_.get_day_number())
            expired_files_.push_back(entry->get_full_path());
}

}  // namespace kelm
