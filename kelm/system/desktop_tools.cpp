#include "kelm/system/desktop_tools.h"

#include <fstream>

#include "kelm/log.h"
#include "kelm/platform/desktop.h"
#include "kelm/platform/taskbar.h"
#include "kelm/string_utils.h"
#include "kelm/system/registry.h"

namespace kelm::system {
namespace {

// The escapes of a desktop entry's string values.
std::string escape_value(const std::string& text) {
    std::string result;
    for (const char c : text) {
        switch (c) {
            case '\\': result += "\\\\"; break;
            case '\n': result += "\\n"; break;
            case '\t': result += "\\t"; break;
            case '\r': result += "\\r"; break;
            default: result += c;
        }
    }
    return result;
}

// One Exec argument: a path with blanks, quotes or shell characters stays one argument and
// can never turn into a command of its own. "%" would start a field code.
std::string exec_argument(const std::string& argument) {
    const bool reserved = argument.empty() || argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string result = reserved ? "\"" : "";
    for (const char c : argument) {
        if (reserved && (c == '"' || c == '`' || c == '$' || c == '\\')) result += '\\';
        result += c == '%' ? std::string("%%") : std::string(1, c);
    }
    if (reserved) result += '"';
    return escape_value(result);
}

bool is_system_cursor(int32_t cursor_id) {
    // Arrow, text beam, wait, cross, up arrow; then the sizing arrows, move, not allowed, hand,
    // arrow with hourglass and help (32647 is not a cursor).
    return (cursor_id >= 32512 && cursor_id <= 32516) ||
           (cursor_id >= 32642 && cursor_id <= 32651 && cursor_id != 32647);
}

void set_taskbar_visible(bool visible) {
    std::error_code error;
    if (platform::set_taskbar_visible(visible, error)) return;
    if (error)
        log_error << "Cannot " << (visible ? "show" : "hide") << " the taskbar: " << error.message();
    else
        log_info << "There is no taskbar to " << (visible ? "show." : "hide.");
}

}  // namespace

bool create_shortcut(const std::string& shortcut_file, const std::string& target_path,
                     const std::string& description) {
    std::ofstream out(shortcut_file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << escape_value(string_utils::remove_extension(get_file_name(shortcut_file))) << "\n"
        << "Comment=" << escape_value(description) << "\n"
        << "Exec=" << exec_argument(target_path) << "\n";
    out.close();
    return !out.fail();
}

key_modifier_state get_key_modifier_state() {
    const platform::key_modifiers keys = platform::get_desktop_backend()->get_key_modifiers();
    return {keys.control, keys.alt, keys.shift};
}

float get_dpi_scale() { return static_cast<float>(platform::get_desktop_backend()->get_horizontal_dpi()) / 96.0f; }

cursor_tools& cursor_tools::instance() {
    static cursor_tools* tools = new cursor_tools();
    return *tools;
}

void cursor_tools::hide_cursor() {
    const auto desktop = platform::get_desktop_backend();
    if (!desktop->is_cursor_showing()) return;
    while (desktop->change_cursor_count(false) >= 0) {
    }
}

void cursor_tools::show_cursor() {
    const auto desktop = platform::get_desktop_backend();
    if (desktop->is_cursor_showing()) return;
    while (desktop->change_cursor_count(true) < 0) {
    }
}

void cursor_tools::set_cursor_position(int32_t x, int32_t y, uint32_t window_id) {
    platform::get_desktop_backend()->set_cursor_position(x, y, window_id);
}

void cursor_tools::set_cursor_shape(int32_t cursor_id) {
    // The program carries no cursors of its own: any other id has nothing to load.
    platform::get_desktop_backend()->set_cursor_shape(is_system_cursor(cursor_id) ? cursor_id : 0);
}

void hide_taskbar() {
    set_taskbar_visible(false);
    // Explorer's "taskbar on every display" switch; the key is not made when it is missing.
    set_registry_value("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "MMTaskbarEnabled",
                       uint32_t{0}, hkcu);
}

void show_taskbar() { set_taskbar_visible(true); }

}  // namespace kelm::system
