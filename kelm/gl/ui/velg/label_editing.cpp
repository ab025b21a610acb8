// In-place editing of a label: entering and leaving the edit, inserting typed or pasted text
// under the acceptance rules of the text modes, and the typed characters themselves.

#include <algorithm>
#include <utility>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/utf8_steps.h"

namespace kelm::velg {
namespace {

std::string replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// A time code typed with a sign counts from the value before the edit.
std::string normalised_timecode(const std::string& kept, const std::string& typed) {
    time value;
    parse_timecode(kept, value);
    if (!parse_timecode(typed, value)) return typed;
    return value.to_timecode_string();
}

// A character beyond ASCII comes as its UTF-8 bytes, one call each, and goes into the text whole,
// so that neither the text nor the caret ever holds a part of one. `typed` keeps the bytes so far;
// the result is the whole character once its last byte came, else empty. A byte that continues
// nothing, and a sequence that another one cuts short, are dropped.
std::string gather_utf8(std::string& typed, char byte) {
    if (!is_utf8_continuation(byte))
        typed.clear();
    else if (typed.empty())
        return {};
    typed += byte;
    const int size = utf8_sequence_size(typed.front());
    if (size == 0) typed.clear();
    return static_cast<int>(typed.size()) == size ? std::exchange(typed, std::string()) : std::string();
}

}  // namespace

void label::set_editable(bool editable) {
    editable_ = editable;
    cursor_id_ = editable ? cursor_ibeam : cursor_arrow;
}

void label::set_edit_mode(bool editing) {
    if (editing == editing_) return;
    editing_ = editing;
    if (editing) {
        edit_changed_ = true;
        extras_.edit().previous_label = label_;
        const size_t blank = label_.find(' ');
        const bool first_number = text_mode_ == text_mode_number_pair && blank != std::string::npos;
        cursor_ = {0, static_cast<int>(first_number ? blank : label_.size()), 0};
        selecting_ = false;
        return;
    }
    if (text_mode_ == text_mode_timecode) label_ = normalised_timecode(extras_.get().previous_label, label_);
    replace_text(label_);
    get_backend().set_cursor_shape(cursor_arrow);
    send_text_event();
}

void label::insert_text(const std::string& text) {
    if (text.empty()) return;
    const int from = std::min(cursor_[0], cursor_[1]);
    const int to = std::max(cursor_[0], cursor_[1]);
    std::string result = label_;
    result.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    std::string inserted = text;
    bool accepted = true;
    switch (text_mode_) {
        case 0:
        case text_mode_search:
        case text_mode_pattern: inserted = replaced(inserted, '\n', ' '); break;
        case text_mode_multi_line:
        case text_mode_wrapped: break;
        case text_mode_number:
        case text_mode_number_pair:
        case text_mode_decimal: inserted = replaced(inserted, ',', '.'); break;
        case text_mode_timecode: inserted = replaced(inserted, '.', ':'); break;
        default: accepted = false;
    }
    result.insert(static_cast<size_t>(from), inserted);
    if (text_mode_ == text_mode_number) accepted = is_number_text(result);
    if (text_mode_ == text_mode_number_pair) accepted = is_number_pair_text(result);
    if (text_mode_ == text_mode_timecode) accepted = is_timecode_text(result);
    if (text_mode_ == text_mode_pattern) accepted = more_.get().pattern.accepts(result);
    if (!accepted) return;
    replace_text(result);
    const int caret = from + static_cast<int>(inserted.size());
    cursor_ = {caret, caret, 0};
    if (text_mode_ == text_mode_search) send_text_event();
}

void label::set_validation_regex(const std::string& pattern) {
    more_.edit().pattern = validation_pattern(pattern);
    text_mode_ = text_mode_pattern;
    if (!editing_) layout_text();
}

void label::set_selection(int anchor, int caret) {
    const int n = static_cast<int>(label_.size());
    cursor_[0] = std::clamp(anchor, 0, n);
    cursor_[1] = std::clamp(caret, 0, n);
}

bool label::char_event(char character) {
    if (!editable_ || !editing_ || edit_changed_) return false;
    if (selecting_) return true;
    const key_modifier_state live = get_backend().modifier_keys();
    // Ctrl+key and Alt+key are commands; both together are AltGr, which types.
    if (live.control != live.alt) return true;
    if (static_cast<unsigned char>(character) <= 31) return true;
    if (static_cast<unsigned char>(character) < 0x80) {
        if (label_extras* extras = more_.if_made()) extras->typed_sequence.clear();
        insert_text(std::string(1, character));
        return true;
    }
    const std::string whole = gather_utf8(more_.edit().typed_sequence, character);
    if (!whole.empty()) insert_text(whole);
    return true;
}

bool label::focus_out(item* gaining) {
    if (focused_) set_edit_mode(false);
    return item::focus_out(gaining);
}

void label::replace_text(const std::string& text) {
    label_ = text;
    display_label_ = text;
    layout_text();
    update_size();
}

line_and_column label::line_and_column_of(int index) const {
    return get_line_and_column(label_, index, label_text_lines_, layout_settings());
}

int label::index_of(int line, int column) const { return char_index_at_line(label_, line, column, layout_settings()); }

int label::first_line_length() const {
    return label_text_lines_.empty() ? 0 : static_cast<int>(label_text_lines_.front().label_string_.size());
}

}  // namespace kelm::velg
