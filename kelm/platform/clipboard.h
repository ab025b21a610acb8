#pragma once
// The system clipboard (the X11 CLIPBOARD selection), plain text only, shared with every other
// program of the display. Text we put there is served by the GUI thread's message loop
// (window.h) while other programs paste it. Without a display no session opens.

#include <optional>
#include <string>

namespace kelm::platform {

// One opening of the system clipboard, closed when the object goes. One holder at a time: while
// another holder has it open, is_open() is false and the operations do nothing.
class clipboard_session {
public:
    clipboard_session();
    ~clipboard_session();
    clipboard_session(const clipboard_session&) = delete;
    clipboard_session& operator=(const clipboard_session&) = delete;

    bool is_open() const { return open_; }
    // Takes everything off the clipboard.
    void empty();
    // Puts the text on the clipboard; the selection carries it up to its first zero byte.
    void set_text(const std::string& text);
    // The plain text, or nothing when the clipboard holds none (or an empty text).
    std::optional<std::string> get_text() const;

private:
    bool open_ = false;
};

}  // namespace kelm::platform
