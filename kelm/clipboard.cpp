/*
 * Keeps one current item for the process and exchanges its text with the system clipboard. Setting
 * an item stores it before the system clipboard is tried, then publishes what get_text finds in
 * it. Getting builds a fresh text item from the system's text and does not touch the current item.
 */
#include "kelm/clipboard.h"

#include <atomic>

#include "kelm/platform/clipboard.h"

namespace kelm {
namespace {

// Atomic, so items constructed on several threads at once still draw different ids; the first gets
// 0.
std::atomic<int32_t> next_item_id{0};

}  // namespace

clipboard_item::clipboard_item() : id_(next_item_id++) {}

clipboard_item::clipboard_item(std::string type, std::shared_ptr<xml_stream> content)
    : id_(next_item_id++), type_(std::move(type)), content_(std::move(content)) {}

clipboard_item make_text_item(const std::string& text) {
    auto content = std::make_shared<xml_stream>(clipboard_text_tag);
    content->set_value(text);
    return clipboard_item(clipboard_text_type, std::move(content));
}

std::string get_text(const clipboard_item& item) {
    // A default-made item has null content, so the pointer is tested before its tag is read.
    if (item.get_type() != clipboard_text_type || !item.get_content()) return {};
    if (item.get_content()->get_tag() != clipboard_text_tag) return {};
    return item.get_content()->get_value();
}

clipboard& clipboard::instance() {
    static clipboard shared;
    return shared;
}

void clipboard::set(const clipboard_item& item) {
    current_ = item;
    platform::clipboard_session system_clipboard;
    if (!system_clipboard.is_open()) return;
    system_clipboard.empty();
    const std::string text = get_text(item);
    if (!text.empty()) system_clipboard.set_text(text);
}

void clipboard::get(clipboard_item& item) {
    platform::clipboard_session system_clipboard;
    if (!system_clipboard.is_open()) return;
    const std::optional<std::string> text = system_clipboard.get_text();
    if (!text) return;
    // Plain text ends at its first zero byte.
    item = make_text_item(text->substr(0, text->find('\0')));
}

}  // namespace kelm
