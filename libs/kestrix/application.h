#pragma once
// The GUI run's one object: it owns the agent, the main window and the logo, loads the node's
// configuration before the agent starts and saves it whenever the agent reports a change and at
// the end, builds the window with its menus and About box, and does the per-frame work of the
// main loop. GUI thread only, except the save, which the agent's thread runs after a peer's
// command changed a setting.

#include <cstdint>
#include <memory>
#include <string>

#include "kelm/gl/picture.h"
#include "kelm/gl/texture.h"
#include "kelm/signal.h"
#include "kelm/socket/agent/kestrix_environment.h"

namespace kelm::socket {
class kestrix;
class controller_gui;
}  // namespace kelm::socket
namespace kelm::velg {
class container;
class widget;
class event;
struct mouse_data;
}  // namespace kelm::velg

namespace kestrix {

class main_window;

inline constexpr const char* configuration_file_name = "qav_kestrix.config";
// The name older versions wrote; read when the current one does not exist.
inline constexpr const char* old_configuration_file_name = "qav_kestix.config";

class application {
public:
    // Creates the agent, loads the configuration from `folder` (empty: the working folder),
    // starts the agent and, when its start options say so, the target; the calling thread
    // becomes the owner of the main-thread queue.
    explicit application(kelm::socket::kestrix_environment environment = {}, std::string folder = {});
    // Saves the configuration, destroys the window, then stops and destroys the agent.
    ~application();
    application(const application&) = delete;
    application& operator=(const application&) = delete;

    void load_configuration();
    // Writes a temporary file and renames it over the configuration file, under the agent
    // mutex, so that the GUI's saves and those the agent's thread runs never interleave. A
    // failed save keeps the old file, logs an ERROR and clears the agent's saved flag. Any
    // thread.
    void save_configuration();

    // 0 is the screen's scale; the toolkit keeps it at 1 or more.
    static void set_ui_scale(float scale);

    // Opens the window with its GL context and builds the menus; false, logged, when the
    // window or its context cannot be made.
    bool init();
    // One frame of the main loop.
    void update();

    // The toolkit's callbacks.
    void on_event(kelm::velg::event& e);
    void on_mouse(kelm::velg::mouse_data& record);
    // Puts the dragged window where the grabbed point is under the pointer.
    void follow_pointer();

    void create_menus();
    void show_quit_confirmation();
    void show_about();

    kelm::socket::kestrix& agent() { return *agent_; }
    kelm::socket::controller_gui& gui() { return *gui_; }
    main_window* window() { return window_.get(); }
    const std::string& title() const { return title_; }
    std::string configuration_path() const;

private:
    static kelm::velg::widget* root_container();
    void create_root_container();
    void add_menu_bar(kelm::velg::container& root);
    kelm::velg::widget* make_about_content();
    void follow_root_container_size();
    // Refreshes the controller's panels on the GUI thread: at once there, at the end of the
    // frame from any other thread; nothing once the application is gone.
    void request_gui_refresh();
    // The agent's hooks into the GUI, run on the GUI thread, and its identification overlays.
    void connect_gui_hooks(kelm::socket::kestrix_environment& environment);

    bool dragging_ = false;
    std::string title_;
    std::unique_ptr<main_window> window_;
    std::unique_ptr<kelm::socket::kestrix> agent_;
    std::unique_ptr<kelm::socket::controller_gui> gui_;
    // Tasks queued for the GUI thread hold it weakly: a task that runs after the application
    // has gone finds it expired.
    std::shared_ptr<application*> self_ = std::make_shared<application*>(this);
    kelm::gl::picture_rgba logo_picture_;
    kelm::gl::texture_rectangle logo_texture_{true};
    std::unique_ptr<kelm::signal<>::token> configuration_token_;
    std::string folder_;
    // A window drag: the point of the window under the pointer at the press, in the window's
    // pixels, and the window's size.
    int32_t drag_grab_x_ = 0;
    int32_t drag_grab_y_ = 0;
    int32_t drag_window_width_ = 0;
    int32_t drag_window_height_ = 0;
};

}  // namespace kestrix
