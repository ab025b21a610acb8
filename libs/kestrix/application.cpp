/*
 * Brings up the node's agent and the GUI panels built on it, and keeps the settings on disk in
 * step with the agent. The constructor puts the GUI hooks into the environment, hands that to the
 * agent, loads the settings and only then starts it; afterwards a change signal leads to a save.
 * Refreshes asked for on other threads pass through the main-thread queue, which update() runs at
 * the end of a frame. Destruction goes the other way round, with a last save while the agent still
 * exists.
 */
#include "libs/kestrix/application.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "kelm/directory_manager.h"
#include "kelm/gl/tex_manager.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log.h"
#include "kelm/main_thread_queue.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/string_utils.h"
#include "kelm/system/desktop_tools.h"
#include "kelm/system/display/ident_overlay_window.h"
#include "kelm/system/display_ui/mosaic_ui.h"
#include "kelm/system/file_operations.h"
#include "libs/kestrix/main_window.h"

namespace kestrix {
namespace {

constexpr const char* logo_file_name = "qav_logo_white_100x44.png";
// Beside the configuration file, so that the rename never crosses a file system.
constexpr const char* temporary_prefix = "__tmp_";

}  // namespace

// An empty folder becomes ".", because the paths are joined with "/": without it "" would give
// "/qav_kestrix.config", at the root of the file system, instead of "./qav_kestrix.config".
application::application(kelm::socket::kestrix_environment environment, std::string folder)
    : folder_(folder.empty() ? "." : std::move(folder)) {
    // Before the move on the next line: the agent takes the environment over, so hooks added later
    // would not reach it.
    connect_gui_hooks(environment);
    agent_ = std::make_unique<kelm::socket::kestrix>(std::move(environment));
    gui_ = std::make_unique<kelm::socket::controller_gui>(*agent_);
    load_configuration();
    agent_->start();
    if (agent_->get_auto_run_local_target()) agent_->launch_target_async(agent_->get_auto_run_local_target_timeout());
    kelm::main_thread_queue::instance().set_owner_thread();
    const std::string& skin = kelm::directory_manager::instance().get_directory(kelm::directory_manager::skin_directory);
    kelm::gl::picture::load_png(kelm::join_path(skin, logo_file_name, ""), logo_picture_, false);
    // Connected after the load, so that settings changed by reading the file cannot set off a save
    // of a half-read configuration.
    configuration_token_ = agent_->configuration_changed_.connect([this] { save_configuration(); });
}

application::~application() {
    save_configuration();
    window_.reset();
    // Disconnected before the agent goes: a peer's change while its thread stops must not save
    // from an agent half destroyed. Waits for a save that runs now.
    configuration_token_.reset();
    // Before the agent, since the panels were built on a reference to it.
    gui_.reset();
    agent_.reset();
}

std::string application::configuration_path() const { return folder_ + "/" + configuration_file_name; }

void application::load_configuration() {
    if (!agent_) return;
    const std::string current = configuration_path();
    // The old name is only a fallback. The first good save creates the current name, and from then
    // on this test picks it even if the old file still lies beside it.
    const std::string path = kelm::system::file_exists(current) ? current : folder_ + "/" + old_configuration_file_name;
    std::ifstream file(path);
    if (file.is_open()) agent_->read_configuration(file);
}

void application::save_configuration() {
    if (!agent_) return;
    // The agent mutex is the one the agent's thread holds when its change signal runs this:
    // taking it here too keeps every save whole and in the order of the changes.
    std::lock_guard lock(agent_->mutex_);
    const std::string path = configuration_path();
    const std::string temporary = folder_ + "/" + temporary_prefix + configuration_file_name;
    bool written = false;
    {
        // The inner block closes the stream before the rename, so that the file moved into place
        // is complete.
        std::ofstream file(temporary, std::ios::trunc);
        if (file.is_open()) {
            agent_->write_configuration(file);
            // Flushed before the state is read: a full disk may show only when the buffered bytes
            // are written out.
            file.flush();
            written = file.good();
        }
    }
    std::error_code error;
    if (written) std::filesystem::rename(temporary, path, error);
    if (!written || error) {
        kelm::log_error << "Failed to save the configuration to " << path << " ("
                        << (written ? error.message() : "cannot write " + temporary) << "); the previous file is kept";
        // Its own code: the rename's failure must still reach the flag below.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    // Set before the refresh, so that panels redrawn by it already see how this save ended.
    agent_->configuration_saved_ = written && !error;
    request_gui_refresh();
}

// The task tests gui_ as well as the application's life: the agent exists before the panels in the
// constructor and after them in the destructor, and a hook may ask for a refresh in either gap.
void application::request_gui_refresh() {
    kelm::run_on_owner_thread(kelm::main_thread_queue::instance(), [self = std::weak_ptr<application*>(self_)] {
        if (const auto alive = self.lock(); alive && (*alive)->gui_) (*alive)->gui_->refresh_gui(false);
    });
}

// Fills only the hooks that are still empty, so a caller's own function stays in place.
void application::connect_gui_hooks(kelm::socket::kestrix_environment& environment) {
    if (!environment.refresh_panels) environment.refresh_panels = [this] { request_gui_refresh(); };
    if (!environment.systems_changed) environment.systems_changed = [] { kelm::main_thread_queue::instance().wake(); };
    if (!environment.ask_use_installed_product)
        environment.ask_use_installed_product = [this] {
            if (gui_) gui_->ask_use_installed_product();
        };
    if (!environment.make_ident_overlay)
        environment.make_ident_overlay = [] { return std::make_unique<kelm::system::ident_overlay_window>(); };
    if (!environment.refresh_mosaic_window)
        environment.refresh_mosaic_window = [](int32_t window_id) {
            kelm::velg::item* found =
                kelm::velg::velg_interface::instance().get_item(window_id, kelm::velg::type_id::widget);
            // The cast gives null both for a null item and for a widget of another class, so an id
            // that no longer names a mosaic window does nothing.
            if (auto* window = dynamic_cast<kelm::system::mosaic_ui*>(found)) window->refresh_systems();
        };
    if (!environment.dispatch_gui_event)
        environment.dispatch_gui_event = [](int32_t id, const std::string& text) {
            kelm::velg::event e(kelm::velg::type_id::button, id);
            e.s_value = text;
            kelm::velg::velg_interface::instance().dispatch_event(std::move(e));
        };
}

void application::set_ui_scale(float scale) {
    // The exact comparison is right here: 0 is a marker passed in by the caller, not a computed
    // value.
    if (scale == 0.0f) scale = kelm::system::get_dpi_scale();
    kelm::velg::velg_interface::instance().set_scale(scale);
}

// Textures marked for deletion go after the window has drawn. Queued tasks come last, so what they
// change in the panels shows in the next frame.
void application::update() {
    if (gui_) gui_->update_gui();
    follow_root_container_size();
    if (window_) window_->render();
    kelm::gl::tex_manager::instance().flush_deleted_textures();
    kelm::main_thread_queue::instance().run_pending();
}

void application::follow_root_container_size() {
    kelm::velg::widget* root = root_container();
    if (!root || !window_) return;
    const float scale = kelm::velg::velg_interface::instance().get_scale();
    // From toolkit units to pixels, rounded up so that no edge is cut off: 801 units at a scale of
    // 1.25 are 1001.25, which asks for 1002 pixels.
    const auto width = static_cast<int32_t>(std::ceil(static_cast<float>(root->get_width()) * scale));
    const auto height = static_cast<int32_t>(std::ceil(static_cast<float>(root->get_height()) * scale));
    window_->ask_size(width, height);
}

}  // namespace kestrix
