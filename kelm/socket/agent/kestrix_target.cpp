// The local target application: its status link over loopback, launching it, quitting and
// killing it, and the actions that wait for it to be gone (restart, reboot, shutdown).
//
// Any local process can send to the status link, so an identity is taken only from 127.0.0.1
// and only when it names the target version's executable, and a process is killed only when its
// executable is the installed target's: otherwise a local user could have the agent kill any
// process by naming its image.

#include "kelm/log.h"
#include "kelm/platform/machine_power.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/installed_products.h"
#include "kelm/system/process_tools.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

constexpr const char* target_host = "127.0.0.1";
constexpr uint64_t quit_request_period_ms = 1000;
constexpr auto kill_wait = std::chrono::milliseconds(10000);
constexpr int32_t status_datagrams_per_step = 100;
constexpr int32_t network_wait_tries = 20;
constexpr int32_t network_wait_period_ms = 1000;

void request_power(platform::machine_power_action action) {
    if (const std::error_code error = platform::request_machine_power(action))
        log_error << (action == platform::machine_power_action::reboot ? "Reboot" : "Shutdown")
                  << " failed: " << system::get_error_text(error.value());
}

}  // namespace

void kestrix::send_to_target(int32_t type, const std::string& value) {
    std::lock_guard lock(mutex_);
    if (!target_socket_) return;
    target_socket_->send_string(kestrix_command::serialize(type, value, {}), environment_.ports.target_request,
                                target_host);
}

void kestrix::receive_target_status() {
    std::lock_guard lock(mutex_);
    if (!target_socket_) return;
    for (int32_t handled = 0; handled < status_datagrams_per_step; ++handled) {
        std::string datagram;
        // Bound to 127.0.0.1: the status link is no business of other hosts.
        if (target_socket_->receive(datagram, environment_.ports.target_status, "", 0, target_host) <= 0) return;
        if (target_socket_->get_sender_address() != target_host) continue;
        int32_t type = -1;
        std::string value;
        std::string bin;
        if (!kestrix_command::parse(datagram, type, value, bin) || type != command_target_status) continue;
        if (!is_target_identity(value) || value == target_identity_) continue;
        target_identity_ = value;
        // Where it runs from, remembered: an upgrade may remove that version before the old
        // program has quit.
        target_executable_ = system::find_version_executable(self_.target_pvi);
    }
}

bool kestrix::is_target_identity(const std::string& identity) {
    std::lock_guard lock(mutex_);
    if (!self_.target_pvi.has_version()) return false;
    return string_utils::to_lower(get_file_name(identity)) ==
           string_utils::to_lower(self_.target_pvi.get_executable_path());
}

bool kestrix::is_target_running(std::string& identity, platform::process_handle& process) {
    std::lock_guard lock(mutex_);
    process.close();
    if (target_identity_.empty()) return false;
    process = system::find_process_by_image_name(target_identity_);
    if (!process) {
        target_identity_.clear();
        return false;
    }
    identity = target_identity_;
    return true;
}

void kestrix::launch_target() {
    product_version_info target;
    std::string line;
    uint32_t network_id = 0;
    {
        std::lock_guard lock(mutex_);
        target = self_.target_pvi;
        line = self_.target_args;
        network_id = adapter_.network_id;
    }
    const std::string executable = system::find_version_executable(target);
    if (executable.empty()) return;
    // Never a second copy of the target.
    if (system::find_process_by_image_name(executable)) return;
    system::run_command_options options;
    options.arguments = target_argument_vector(executable, line, network_id);
    options.run_in_background = true;
    get_process_runner().run_command(options);
}

void kestrix::launch_target_async(int64_t delay_ms) {
    auto_run_launch_.start([this, delay_ms](const threading::stoppable_task::pause_function& pause) {
        if (delay_ms > 0 && !pause(std::chrono::milliseconds(delay_ms))) return;
        wait_for_network_adapter(*this, network_wait_tries, network_wait_period_ms, pause);
        if (!pause(std::chrono::milliseconds(0))) return;
        launch_target();
    });
}

void kestrix::quit_target() {
    std::lock_guard lock(mutex_);
    quitting_target_ = true;
    quit_started_ms_ = last_quit_request_ms_ = get_time_ms();
    send_to_target(command_quit_target, {});
}

bool kestrix::check_target_quit() {
    std::lock_guard lock(mutex_);
    if (target_identity_.empty()) return true;
    if (!system::find_process_by_image_name(target_identity_)) {
        target_identity_.clear();
        return true;
    }
    const uint64_t now = get_time_ms();
    if (now - last_quit_request_ms_ > quit_request_period_ms) {
        last_quit_request_ms_ = now;
        send_to_target(command_quit_target, {});
    }
    const uint64_t timeout = static_cast<uint64_t>(std::max<int64_t>(self_.quit_target_timeout, 0));
    if (now - quit_started_ms_ <= timeout) return false;
    // A kill refused, or a process that outlives it, is no target gone: the actions that wait
    // for it keep waiting rather than start a second show program.
    return kill_target();
}

bool kestrix::is_target_executable(const std::string& image) {
    std::vector<std::string> known{target_executable_, system::find_version_executable(self_.target_pvi)};
    const auto product = self_.installed_products.find(self_.target_pvi.get_product_name());
    if (product != self_.installed_products.end())
        for (const auto& version : product->second.versions)
            known.push_back(system::find_version_executable(version));
    // By path as well: the file of a version removed since is gone from the disk.
    for (const std::string& path : known)
        if (!path.empty() && (path == image || system::is_same_file(image, path))) return true;
    return false;
}

bool kestrix::kill_target() {
    std::lock_guard lock(mutex_);
    if (target_identity_.empty()) return true;
    const platform::process_handle process = system::find_process_by_image_name(target_identity_);
    if (!process) {
        target_identity_.clear();
        return true;
    }
    const std::string image = platform::process_image_path(process.id());
    if (!is_target_executable(image)) {
        static log_throttle refused(5000);
        if (refused.pass())
            log_warning.repeated() << "Not killing process " << process.id() << " (" << image
                                   << "): it is not the installed target " << target_executable_;
        return false;
    }
    // As the Windows termination: a failure is not reported, the wait is bounded.
    if (!process.terminate()) return process.wait_for_exit(kill_wait);
    return false;
}

void kestrix::run_pending_actions() {
    std::lock_guard lock(mutex_);
    if (quitting_target_) {
        if (check_target_quit()) quitting_target_ = false;
    } else if (restart_pending_) {
        if (check_target_quit()) {
            restart_pending_ = false;
            launch_target();
        }
    } else if (reboot_pending_) {
        if (check_target_quit()) {
            reboot_pending_ = false;
            request_power(platform::machine_power_action::reboot);
        }
    } else if (shutdown_pending_) {
        if (check_target_quit()) {
            shutdown_pending_ = false;
            request_power(platform::machine_power_action::shutdown);
        }
    }
}

void kestrix::shutdown_machine_command(const std::string&) {
    shutdown_pending_ = true;
    quit_target();
}

void kestrix::reboot_machine_command(const std::string&) {
    reboot_pending_ = true;
    quit_target();
}

void kestrix::restart_target_command(const std::string&) {
    restart_pending_ = true;
    quit_target();
}

void kestrix::quit_target_command(const std::string&) { quit_target(); }

void kestrix::kill_target_command(const std::string&) { kill_target(); }

}  // namespace kelm::socket
