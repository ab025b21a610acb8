#pragma once
// The framework's clipboard: one typed item (a kind name and a content tree of xml_stream nodes)
// that exchanges text items with the system clipboard as plain text. Used on the GUI thread
// only; instance() is safe from any thread.

#include <cstdint>
#include <memory>
#include <string>

#include "kelm/xml_stream.h"

namespace kelm {

inline constexpr const char* clipboard_text_type = "text_type";
inline constexpr const char* clipboard_text_tag = "text_value";

class clipboard_item {
public:
    // Every item made new takes the next id of a process-wide counter; copies keep their id.
    clipboard_item();
    clipboard_item(std::string type, std::shared_ptr<xml_stream> content);

    int32_t get_id() const { return id_; }
    const std::string& get_type() const { return type_; }
    const std::shared_ptr<xml_stream>& get_content() const { return content_; }

private:
    int32_t id_;
    std::string type_;
    std::shared_ptr<xml_stream> content_;
};

// A new text item: type "text_type", content one "text_value" node holding the text.
clipboard_item make_text_item(const std::string& text);
// The text of a text item; empty for any other item.
std::string get_text(const clipboard_item& item);

class clipboard {
public:
    static clipboard& instance();

    clipboard(const clipboard&) = delete;
    clipboard& operator=(const clipboard&) = delete;

    // The last item set, or an empty item.
    clipboard_item& get_current_item() { return current_; }

    // Copies the item into the current item, then puts its text on the system clipboard; an
    // item without text leaves the system clipboard empty. When the system clipboard cannot be
    // opened only the current item changes.
    void set(const clipboard_item& item);
    // Replaces the item with a text item holding the system clipboard's plain text, cut at its
    // first zero byte. Unchanged when the system clipboard cannot be opened or holds no text.
    void get(clipboard_item& item);

private:
    clipboard() = default;
    ~clipboard() = default;

    clipboard_item current_;
};

}  // namespace kelm
