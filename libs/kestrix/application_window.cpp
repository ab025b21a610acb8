// The application's window: the main window, the root container with its menu bar and
// shortcuts, the menu and window events, dragging the window by the root container's title bar,
// the quit confirmation and the About box.

#include <GL/glew.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "kelm/platform/window_messages.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/key_binding.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/menu_button.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/mouse_data.h"
#include "kelm/gl/ui/velg/standard_boxes.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/velg_types.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/invalid_id.h"
#include "kelm/log.h"
#include "kelm/log_manager.h"
#include "kelm/platform/desktop.h"
#include "kelm/platform/window.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/system/process_tools.h"
#include "kelm/version.h"
#include "libs/kestrix/application.h"
#include "libs/kestrix/application_ids.h"
#include "libs/kestrix/console_window.h"
#include "libs/kestrix/main_window.h"

namespace kestrix {
namespace {

using kelm::velg::velg_interface;

using kelm::platform::vk_escape;
using kelm::platform::vk_f1;
using kelm::platform::vk_f4;
using kelm::platform::vk_return;
constexpr int close_button_skin = 12;
constexpr int align_start = 1;
constexpr int bar_size = 20;
constexpr int logo_width = 100;
constexpr int logo_height = 44;

// One row of a menu; the id is what on_event switches on when the row is chosen.
struct menu_entry {
    const char* label;  // null: a separator
    int id;
};

// A key that stands for a menu entry: target is that entry's id, so the key and the entry end in
// the same case of on_event.
struct menu_shortcut {
    int key;
    kelm::key_modifier_state modifiers;
    int target;
    const char* name;
};

// A letter may appear twice when its modifiers differ: Control with S saves, Alt with S
// configures. Several keys may also share one target, as the two for Quit do.
const menu_shortcut shortcuts[] = {
    {'S', {.control = true}, id_save, "Save"},
    {'Q', {.control = true}, id_quit, "Quit"},
    {vk_f4, {.alt = true}, id_quit, "Quit"},
    {'L', {.alt = true}, id_view_log, "View Logs"},
    {'C', {.alt = true}, id_configure, "Configure"},
    {'S', {.alt = true}, id_configure, "Configure"},
    {'I', {.alt = true}, id_remote_install, "Remote Install"},
    {'U', {.alt = true}, id_remote_uninstall, "Remote Uninstall"},
    {'H', {.control = true, .alt = true}, id_hide_taskbar, "Hide Taskbar"},
    {'T', {.control = true, .alt = true}, id_show_taskbar, "Show Taskbar"},
    {vk_f1, {}, id_about, "About"},
};

// Rows keep the order of the list. The id of a separator is not read, which is why the lists below
// give it 0.
std::unique_ptr<kelm::velg::contextual_menu> make_menu(const char* title, int id,
                                                       std::initializer_list<menu_entry> entries) {
    auto made = std::make_unique<kelm::velg::contextual_menu>(title, id, nullptr);
    for (const menu_entry& entry : entries) {
        if (entry.label)
            made->insert_menu_button(kelm::velg::menu_button(entry.label, entry.id));
        else
            made->insert_separator();
    }
    return made;
}

// The event a quit confirmation button posts: its kind is given outright, so that the box sends
// it (a box sends no event that is left as constructed).
kelm::velg::event quit_answer(int value) {
    kelm::velg::event answer(kelm::velg::event_kind::action, id_quit_answer, value);
    answer.event_type = kelm::velg::event_kind::action;
    return answer;
}

kelm::velg::label make_label(const std::string& text) { return kelm::velg::label(text, kelm::invalid_id); }

// The viewer the desktop associates with text files; it runs on its own. Where the desktop has
// no opener, a box says where the log file is instead.
void open_current_log_file() {
    const std::string path = kelm::log_manager::instance().get_log_file_path();
    if (kelm::system::run_command({"xdg-open", path}, {}, {}, true, false)) return;
    std::error_code ignored;
    // The log path may be relative, which would tell the user little, so the box shows it in full.
    // The overload with an error code is used so that a failure here does not throw.
    const std::string shown = std::filesystem::absolute(path, ignored).lexically_normal().string();
    kelm::velg::show_information_box("No program to open the log file was found.\nThe log file is:\n" + shown, false,
                                     false);
}

}  // namespace

// Makes the window first and touches the toolkit only once the GL context is there, so a failed
// start leaves no callback behind that points to this object. The window opens at one pixel by
// one; follow_root_container_size gives it its real size during update().
bool application::init() {
    title_ = kelm::system::is_process_elevated() ? "QAV Kestrix (admin)" : "QAV Kestrix";
    window_ = std::make_unique<main_window>(title_, 120, 120, 1, 1,
                                            kelm::platform::ws_popup | kelm::platform::ws_clipsiblings |
                                                kelm::platform::ws_clipchildren);
    if (!window_->has_context()) {
        kelm::log_error << "The main window could not be opened with an OpenGL context";
        // Dropped at once, so that the tests of window_ in the other methods see that there is
        // none.
        window_.reset();
        return false;
    }
    // The desktop's close (its button, or its own Alt+F4) asks as the File menu's Quit does.
    window_->set_close_handler([this] { show_quit_confirmation(); });
    hide_console();
    velg_interface& toolkit = velg_interface::instance();
    toolkit.set_event_callback([this](kelm::velg::event& e) { on_event(e); });
    toolkit.set_mouse_callback([this](kelm::velg::mouse_data& record) { on_mouse(record); });
    // The view is pinned at no pan and zoom 1, with navigation off, because the window's size is
    // worked out from the root container's size and the interface scale alone. A pan or another
    // zoom would put the container out of step with the window around it.
    toolkit.set_pan(0, 0);
    toolkit.set_zoom(1.0f);
    toolkit.set_snap_distance(0);
    toolkit.set_navigation_enabled(false);
    toolkit.set_opacity(1.0f);
    toolkit.set_highlight_color({0.9333f, 0.1529f, 0.1568f, 1.0f});
    toolkit.set_accent_color({1.0f, 0.4156f, 0.2235f, 1.0f});
    create_menus();
    return true;
}

// Looked up by id on each call instead of being kept as a pointer. Callers have to allow for null,
// as before create_root_container has run. The static_cast relies on the lookup being limited to
// the widget type.
kelm::velg::widget* application::root_container() {
    return static_cast<kelm::velg::widget*>(velg_interface::instance().get_item(id_root, kelm::velg::type_id::widget));
}

// Builds only what is missing, so a second call adds no second root, menu bar or agent panel. The
// two bar sizes are set again on each call.
void application::create_menus() {
    if (!root_container()) create_root_container();
    kelm::velg::widget* root = root_container();
    if (!root->get_menu()) add_menu_bar(*root);
    root->set_title_bar_height(bar_size);
    root->set_scroll_bar_size(bar_size);
    if (velg_interface::instance().get_item(id_agent_panel, kelm::velg::type_id::widget)) return;
    // Only the empty panel is made here; the controller GUI fills it, and later code finds it by
    // its id.
    auto* panel = new kelm::velg::widget("", id_agent_panel, true, false, true, {0, 0});
    root->insert_item(panel);
    gui_->create_gui(panel);
}

void application::create_root_container() {
    velg_interface& toolkit = velg_interface::instance();
    // Fixed: the desktop window is dragged instead (on_mouse).
    auto* root = new kelm::velg::widget(title_, id_root, true, true, true, {0, 0});
    toolkit.add_top_container(root);
    toolkit.set_foreground_container_by_id(id_root);
    toolkit.set_navigation_enabled(false);
    toolkit.wheel_zoom_enabled_ = false;
    // The minimise and close buttons act through events that carry id_root: on_event turns them
    // into minimising the desktop window and asking whether to quit.
    root->set_minimize_allowed(true);
    root->set_close_button(true, close_button_skin);
    // At the window's corner, so that the container's title bar is the top of the window and a
    // point in the container, once scaled, is a point in the window. The drag in on_mouse relies
    // on this.
    root->set_position(0, 0);
    root->set_child_alignment(align_start, align_start);
}

void application::add_menu_bar(kelm::velg::container& root) {
    velg_interface& toolkit = velg_interface::instance();
    // The keys are bound together with the bar, which create_menus adds only when the root has
    // none, so that a repeated call does not bind them twice.
    for (const menu_shortcut& shortcut : shortcuts)
        toolkit.add_key_binding(
            kelm::velg::key_binding::make(shortcut.key, shortcut.modifiers, shortcut.target, shortcut.name));
    auto bar = std::make_shared<kelm::velg::menu>("", kelm::invalid_id);
    bar->insert_sub_menu(make_menu("File", id_file_menu, {{"Save", id_save}, {nullptr, 0}, {"Quit", id_quit}}));
    bar->insert_sub_menu(make_menu("View", id_view_menu, {{"View Log", id_view_log}}));
    bar->insert_sub_menu(make_menu("Tools", id_tools_menu,
                                   {{"Configure...", id_configure},
                                    {nullptr, 0},
                                    {"Remote Install...", id_remote_install},
                                    {"Remote Uninstall...", id_remote_uninstall},
                                    {nullptr, 0},
                                    {"Hide Console", id_hide_console},
                                    {"Show Console", id_show_console},
                                    {nullptr, 0},
                                    {"Hide Taskbar", id_hide_taskbar},
                                    {"Show Taskbar", id_show_taskbar}}));
    bar->insert_sub_menu(make_menu("Help", id_help_menu, {{"About", id_about}}));
    root.set_menu(bar);
}

// Handles the ids of the window itself and passes the others on. Configure, for example, has no
// case here: whether it comes from the Tools menu or from Alt+C, id 4032 falls to the default and
// reaches the controller GUI.
void application::on_event(kelm::velg::event& e) {
    switch (e.id) {
        case id_save: save_configuration(); return;
        case id_quit: show_quit_confirmation(); return;
        case id_quit_answer:
            // Both buttons arrive under this id. Only 1, the value of Yes, ends the run; Cancel
            // sends 0 and changes nothing.
            if (e.i_value == 1) kelm::platform::post_quit_message(0);
            return;
        case id_view_log: open_current_log_file(); return;
        case id_about: show_about(); return;
        case id_root:
            if (e.event_type == kelm::velg::event_kind::closed) {
                show_quit_confirmation();
                // Shown again without waiting for the answer, which comes later as an event of its
                // own: after Cancel the container must still be there.
                if (kelm::velg::widget* root = root_container()) root->show();
            } else if (e.event_type == kelm::velg::event_kind::minimised) {
                // The desktop window is minimised in the container's place. The container itself
                // is restored, so that it is whole when the window comes back.
                if (window_) window_->show(kelm::gl::sw_minimize);
                if (kelm::velg::widget* root = root_container()) root->restore();
            }
            return;
        case id_show_console: show_console(); return;
        case id_hide_console: hide_console(); return;
        default: gui_->on_gui_event(e); return;
    }
}

// Moves the desktop window by the root container's title bar: a press records the grabbed point
// and the window's size, and moves and the release then place the window through follow_pointer.
// Records of other items are left alone.
void application::on_mouse(kelm::velg::mouse_data& record) {
    kelm::velg::widget* root = root_container();
    if (record.id != id_root || !root || !window_) return;
    if (record.action == kelm::velg::mouse_press) {
        // Cleared before the tests, so that a press elsewhere also ends a drag whose release never
        // arrived.
        dragging_ = false;
        if (record.button != kelm::velg::mouse_button_left || record.y >= root->get_title_bar_size().y) return;
        dragging_ = true;
        // The grabbed point of the window, from the press itself: the pointer may have moved on
        // by the time the press is handled, and the window keeps it under the pointer.
        const float scale = velg_interface::instance().get_scale();
        // From toolkit units to window pixels, rounded to the nearest: a press at 41, 6 with a
        // scale of 1.5 gives 61.5 and 9, so the grabbed point is 62, 9.
        drag_grab_x_ = static_cast<int32_t>(std::lround(static_cast<float>(record.x) * scale));
        drag_grab_y_ = static_cast<int32_t>(std::lround(static_cast<float>(record.y) * scale));
        // The size is taken once, at the press, so that each step of the drag passes the same
        // width and height and only moves the window.
        const kelm::platform::window_rect at = window_->get_client_rect();
        drag_window_width_ = at.width;
        drag_window_height_ = at.height;
    } else if (record.action == kelm::velg::mouse_release) {
        // SDL drops a motion whose place in the window repeats the last one, which a window that
        // follows the pointer makes common: the last step may come only with the release.
        if (dragging_) follow_pointer();
        dragging_ = false;
    } else if (record.action == kelm::velg::mouse_drag_move && dragging_) {
        follow_pointer();
    }
}

// Starts from the pointer's place on the screen instead of adding up motions, so a lost motion
// leaves no lasting offset. With the point 62, 9 grabbed and the pointer at 500, 300, the window
// goes to 438, 291. window_ must exist; on_mouse has tested it before the call.
void application::follow_pointer() {
    int32_t x = 0;
    int32_t y = 0;
    kelm::platform::get_desktop_backend()->get_cursor_screen_position(x, y);
    window_->set_rect(x - drag_grab_x_, y - drag_grab_y_, drag_window_width_, drag_window_height_, 0);
}

// Only asks. The choice comes back through on_event as id_quit_answer, with 1 for Yes and 0 for
// Cancel, so nothing after a call may assume that the user has decided.
void application::show_quit_confirmation() {
    auto* box = new kelm::velg::message_box(
        "Confirmation Box", "Quit QAV Kestrix ?", kelm::invalid_id, {0, 0}, true,
        kelm::velg::message_box_button("Yes", 1, quit_answer(1), vk_return),
        kelm::velg::message_box_button("Cancel", 0, quit_answer(0), vk_escape), nullptr);
    box->set_fixed(false);
    velg_interface::instance().push_message_box(box, true);
}

void application::show_about() {
    velg_interface& toolkit = velg_interface::instance();
    // The OK button's event is left as constructed, and a box does not send such an event, so
    // closing the box brings nothing to on_event.
    auto* box = new kelm::velg::message_box("About QAV Kestrix", "", kelm::invalid_id, {0, 0}, true,
                                            kelm::velg::message_box_button("OK", 1, kelm::velg::event(), vk_return),
                                            make_about_content());
    // Centred in the workspace, which needs the box's own size and so comes after its
    // construction: in a workspace 800 wide, a box 300 wide starts at 400 - 150 = 250.
    box->set_position(toolkit.get_workspace_width() / 2 - box->get_width() / 2,
                      toolkit.get_workspace_height() / 2 - box->get_height() / 2);
    box->set_fixed(true);
    toolkit.push_message_box(box, false);
}

kelm::velg::widget* application::make_about_content() {
    auto* content = new kelm::velg::widget("", kelm::invalid_id, true, false, true, {0, 0});
    // The upload needs a GL context, which the constructor that loads the picture does not have
    // yet, so it waits for the first About box. Later boxes find the texture valid and reuse it.
    // With an empty picture nothing is uploaded, and the rest of the content is still built.
    if (logo_picture_.size() > 0 && !logo_texture_.is_valid())
        logo_texture_.upload(logo_picture_.width(), logo_picture_.height(), logo_picture_.data(), GL_RGBA, GL_RGBA,
                             GL_UNSIGNED_BYTE);
    auto* logo = new kelm::velg::icon("", kelm::invalid_id);
    logo->set_texture(&logo_texture_);
    logo->maintain_aspect_ratio(true);
    logo->set_size(logo_width, logo_height);
    content->insert_item(logo);
    content->insert_label(make_label("QAV Kestrix"));
    content->insert_label(make_label("Version " + kelm::get_version_text()));
    content->insert_label(make_label("Copyright QAV. All rights reserved."));
    content->insert_label(make_label("Kestrix is the node agent of QAV media-server installations."));
    content->insert_item(new kelm::velg::line("", kelm::invalid_id));
    content->insert_label(make_label("Help: support@qav.example"));
    return content;
}

}  // namespace kestrix
