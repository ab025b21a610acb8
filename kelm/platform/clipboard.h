#pragma once
// The system clipboard, plain text only. Until the window layer arrives it is held in this
// process: what one opening puts there, the next opening finds.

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
    // Puts the bytes on the clipboard as its plain text.
    void set_text(const std::string& text);
    // The plain text as stored (zero bytes included), or nothing when the clipboard holds none.
    std::optional<std::string> get_text() const;

private:
    bool open_ = false;
};

}  // namespace kelm::platform
