// The settings that peers change on the node's target and machine: start options, target
// product, project and arguments, uninstallation of a version, and the taskbar.

#include "kelm/log.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/startup_shortcut.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/system/desktop_tools.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/installed_products.h"
#include "kelm/system/system_folders.h"

namespace kelm::socket {
namespace {

// Takes the place of an empty project name in set_target_project.
constexpr const char* default_project = "Default Project";

}  // namespace

// Keeps the three target options in self_ first, then makes the startup entry on disk match
// auto_run_kx. A failure with the entry is only logged, so the options in self_ hold either way.
void kestrix::apply_start_options(const std::string& value) {
    std::lock_guard lock(mutex_);
    const start_options options = read_start_options(value);
    self_.auto_run_target = options.auto_run_target;
    self_.auto_run_target_timeout = options.auto_run_target_timeout;
    self_.quit_target_timeout = options.quit_target_timeout;

    const std::string shortcut = get_startup_shortcut_path();
    // With no path for the entry there is nothing to add or remove; the options stored above stay
    // in force.
    if (shortcut.empty()) return;
    if (!options.auto_run_kx) {
        // Switching off an entry that is already absent is no error, so only an existing file that
        // resists deletion is logged.
        if (system::file_exists(shortcut) && !system::delete_file(shortcut))
            log_error << "Cannot remove the startup entry " << shortcut << ": Kestrix still runs on system startup.";
        return;
    }
    // A new session has no autostart folder until something puts an entry there.
    const system::directory_result folder = system::make_directories(system::get_directory_part(shortcut));
    // The entry should start the installed agent; the running executable is used only when no
    // installed one is known.
    std::string agent = get_installed_agent_path();
    if (agent.empty()) agent = system::get_executable_path();
    if (!system::create_shortcut(shortcut, agent, get_application_name()))
        log_error << "Cannot write the startup entry " << shortcut
                  << (folder.code == 2 ? " (" + folder.message + ")" : std::string())
                  << ": Kestrix will not run on system startup.";
}

// The two switches come from the UI state in settings_, but both timeouts come from self_, so the
// selected systems receive the timeouts this node itself holds.
void kestrix::send_start_options() {
    std::lock_guard lock(mutex_);
    start_options options;
    options.auto_run_kx = settings_.auto_run_kx_ui_state;
    options.auto_run_target = settings_.auto_run_target_ui_state;
    options.auto_run_target_timeout = self_.auto_run_target_timeout;
    options.quit_target_timeout = self_.quit_target_timeout;
    send_command_to_selected_systems(command_set_start_options, write_start_options(options));
}

// An empty or unparsable name changes nothing. A name without a version still gets its projects
// root stored, but target_pvi keeps its old value, since launching and identifying the target need
// a version.
void kestrix::set_target_product(const std::string& display_name) {
    std::lock_guard lock(mutex_);
    if (display_name.empty()) return;
    product_version_info product;
    if (!product.parse_file_name(display_name)) return;
    const std::string& name = product.get_product_name();
    system::set_projects_root(name, system::get_projects_root(name));
    if (product.has_version()) self_.target_pvi = product;
}

// The project is recorded under the product that target_pvi names at this moment, so a change of
// product has to come before the change of its project.
void kestrix::set_target_project(const std::string& name) {
    std::lock_guard lock(mutex_);
    // The sanitized name is the one kept and passed on, so target_workspace and the product's
    // current project agree.
    self_.target_workspace = sanitize_project_name(name.empty() ? default_project : name);
    system::set_current_project(self_.target_pvi.get_product_name(), self_.target_workspace);
}

void kestrix::set_target_argument(const std::string& option, const std::optional<std::string>& value, bool enabled) {
    settings_.target_arguments = edit_target_arguments(settings_.target_arguments, option, value, enabled);
}

// Looks the display name up among the installed versions and runs the uninstaller of the first
// product that yields one. A name that matches nothing ends the loop without any effect.
void kestrix::uninstall_product_version(const std::string& display_name) {
    std::lock_guard lock(mutex_);
    if (display_name.empty()) return;
    for (const auto& [name, product] : self_.installed_products) {
        std::string uninstaller;
        for (const auto& version : product.versions)
            if (get_product_display_name(version) == display_name) uninstaller = system::get_uninstaller_path(version);
        // Empty when no version of this product matched, and also when the matching one has no
        // uninstaller path; either way the search goes on with the next product.
        if (uninstaller.empty()) continue;
        // Waited for with the agent mutex held, as the installed products change under it.
        const int32_t status = system::run_silent_installer(get_process_runner(), uninstaller);
        if (status != 0) log_warning << "The uninstaller " << uninstaller << " ended with code " << status;
        // Set whatever the exit code was: even an uninstaller that failed may have changed what is
        // installed.
        installed_products_dirty_ = true;
        return;
    }
}

void kestrix::hide_taskbar() {
    log_info << "Hiding Taskbar.";
    system::hide_taskbar();
}

void kestrix::show_taskbar() {
    log_info << "Showing Taskbar.";
    system::show_taskbar();
}

// The command handlers take a string because of their common signature; this one and the next
// ignore it.
void kestrix::hide_taskbar_command(const std::string&) { hide_taskbar(); }

void kestrix::show_taskbar_command(const std::string&) { show_taskbar(); }

}  // namespace kelm::socket
