/*
 * Shows the desktop's file chooser for opening or saving and returns the chosen path, or an empty
 * one. Both public dialogs go through show_dialog, which parses the filter, runs the chooser, and
 * then puts back the current folder and the owner window's focus and mouse capture, even after a
 * cancel.
 */
#include "kelm/gl/file_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "kelm/log.h"
#include "kelm/platform/file_chooser.h"
#include "kelm/string_utils.h"

namespace kelm::gl {
namespace {

// "Description\0*.a;*.b\0...\0" into filters; a description without patterns ends the list.
std::vector<platform::file_chooser_filter> parse_filter(std::string_view filter) {
    // The view must span the embedded zeros; one built from a plain C string would end at the
    // first. "Text\0*.txt;*.log\0" gives one filter, "Text", with two patterns.
    std::vector<platform::file_chooser_filter> filters;
    size_t at = 0;
    const auto next = [&filter, &at]() -> std::string_view {
        if (at >= filter.size()) return {};
        const size_t end = std::min(filter.find('\0', at), filter.size());
        const std::string_view piece = filter.substr(at, end - at);
        // This can step past the end when the last piece has no zero after it; the size check
        // above then returns an empty piece, which ends the list.
        at = end + 1;
        return piece;
    };
    for (;;) {
        const std::string_view description = next();
        const std::string_view patterns = next();
        if (description.empty() || patterns.empty()) break;
        platform::file_chooser_filter entry{std::string(description), {}};
        for (const std::string& pattern : string_utils::split(patterns, ';'))
            if (!pattern.empty()) entry.patterns.push_back(pattern);
        filters.push_back(std::move(entry));
    }
    return filters;
}

// Without a chooser every dialog ends as if cancelled; the log says why, once.
void report_missing_chooser() {
    static log_once reported;
    if (reported.pass())
        log_warning << "No file dialog can open: the desktop's file chooser (zenity) is not installed.";
}

std::string show_dialog(bool save, std::string_view filter, const std::string& initial_folder,
                        platform::window* owner) {
    std::error_code error;
    // If the folder can't be read, the path is empty and nothing is restored later.
    const std::filesystem::path folder = std::filesystem::current_path(error);
    const platform::file_chooser_answer answer =
        platform::run_file_chooser({save, initial_folder, parse_filter(filter)});
    if (!answer.has_chooser) report_missing_chooser();
    const std::string& chosen = answer.path;
    if (!folder.empty()) std::filesystem::current_path(folder, error);
    if (owner) {
        owner->bring_to_foreground();
        owner->set_capture();
    }
    // The open dialog asks for a file that exists.
    if (!save && !chosen.empty() && !std::filesystem::is_regular_file(chosen, error)) return {};
    return chosen;
}

}  // namespace

std::string show_open_file_dialog(std::string_view filter, const std::string& initial_folder,
                                  platform::window* owner) {
    return show_dialog(false, filter, initial_folder, owner);
}

std::string show_save_file_dialog(std::string_view filter, const std::string& initial_folder,
                                  platform::window* owner) {
    return show_dialog(true, filter, initial_folder, owner);
}

bool has_native_file_dialogs() { return platform::has_file_chooser(); }

}  // namespace kelm::gl
