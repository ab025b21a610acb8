// A label under the pointer: a press starts the edit of an editable label (the search field
// through its inline buttons), and while editing presses place the caret, drags and the
// release stretch the selection, and a double-click selects a word.

#include <algorithm>

#include "kelm/gl/ui/velg/label.h"

namespace kelm::velg {
namespace {

bool is_separator(char c, int text_mode) { return c == (text_mode == text_mode_timecode ? ':' : ' '); }

}  // namespace

// Outside editing, a press on an editable label is the one event handled here; the rest return
// false. While editing, the point first becomes a line and a column, and index_of turns those into
// the text index the caret stores.
bool label::mouse_event(const mouse_info& info) {
    const backend& metrics = get_backend();
    if (!metrics.has_font(font_)) return false;
    if (!editable_ || !editing_) {
        if (info.action != mouse_press || !editable_) return false;
        if (skin_type_ == skin_search_field) return on_button_click(info);
        get_backend().set_cursor_shape(cursor_ibeam);
        set_edit_mode(true);
        return true;
    }
    // A label without text lines still counts as one, because std::clamp below needs an upper
    // bound of at least 0.
    const int line_count = std::max(static_cast<int>(label_text_lines_.size()), 1);
    const int height = metrics.text_height(font_);
    const int line = std::clamp(height > 0 ? info.local.y / height : 0, 0, line_count - 1);
    const int column = get_char_index_at(label_text_lines_, line, info.local.x, layout_settings());
    switch (info.action) {
        case mouse_press:
            if (skin_type_ == skin_search_field) on_button_click(info);
            cursor_ = {index_of(line, column), index_of(line, column), 0};
            selecting_ = true;
            return true;
        case mouse_double_click: select_word(line, column); return true;
        case mouse_release:
        case mouse_drag_move:
            if (!selecting_) return false;
            drag_caret(line, column);
            if (info.action == mouse_release) selecting_ = false;
            return true;
        default: return false;
    }
}

// Finds the half-open range [start, end) around the column. In "foo bar", column 5 walks back to 4
// and on to 7 and selects "bar"; column 7, past the last character, selects the same word.
void label::select_word(int line, int column) {
    if (line >= static_cast<int>(label_text_lines_.size())) return;
    const std::string& text = label_text_lines_[static_cast<size_t>(line)].label_string_;
    const int n = static_cast<int>(text.size());
    const auto separator_at = [&](int i) { return is_separator(text[static_cast<size_t>(i)], text_mode_); };
    int start = 0;
    int end = n;
    if (column < n && separator_at(column)) {
        // On a separator: the word before it.
        end = column;
        while (end > 0 && separator_at(end - 1)) --end;
        // In "foo  bar", column 4 steps end back to 3 and start to 0, which selects "foo". With no
        // word before the separators both reach 0 and the selection is empty.
        start = end;
        while (start > 0 && !separator_at(start - 1)) --start;
    } else {
        start = std::min(column, n);
        while (start > 0 && !separator_at(start - 1)) --start;
        end = std::min(column, n);
        while (end < n && !separator_at(end)) ++end;
    }
    cursor_[0] = index_of(line, start);
    cursor_[1] = index_of(line, end);
}

void label::drag_caret(int line, int column) {
    if (line >= static_cast<int>(label_text_lines_.size())) return;
    const std::string& text = label_text_lines_[static_cast<size_t>(line)].label_string_;
    int low = 0;
    int high = static_cast<int>(text.size());
    if (text_mode_ == text_mode_number_pair) {
        // The caret stays in the number where the selection began.
        const size_t found = text.find(' ');
        // In "12 345" the blank is at 2: a selection begun at 4 is held to columns 3 to 6, one
        // begun at 1 to columns 0 to 2. Without a blank, -1 makes low 0 and the whole text is
        // open.
        const int blank = found == std::string::npos ? -1 : static_cast<int>(found);
        if (blank < cursor_[0])
            low = blank + 1;
        else
            high = blank;
    }
    cursor_[1] = index_of(line, std::clamp(column, low, high));
}

int label::get_button_zone(vec2i point) const {
    const backend& metrics = get_backend();
    const std::optional<vec2i> clear = metrics.skin_image_size(skin_clear_search, 1);
    const std::optional<vec2i> search = metrics.skin_image_size(skin_search, 1);
    if (!clear || !search) return zone_field;
    const int w = size_.x;
    if (point.y <= 0 || point.y >= size_.y) return zone_field;
    // Tested before the search zone, so it wins where the two overlap. With a width of 200, icons
    // 16 wide and gaps of 4, clear covers x 161 to 183 and search what is left up to 199.
    if (point.x > w - search_icon_gap - clear_icon_gap - search->x - clear->x && point.x < w - search->x)
        return zone_clear_button;
    if (point.x > w - search_icon_gap - search->x && point.x < w) return zone_search_button;
    return zone_field;
}

// A press on the search icon returns false, so outside editing mouse_event reports it as
// unhandled.
bool label::on_button_click(const mouse_info& info) {
    switch (get_button_zone(info.local)) {
        case zone_clear_button:
            replace_text("");
            if (editing_)
                set_edit_mode(false);
            else
                send_text_event();
            return true;
        case zone_field: set_edit_mode(true); return true;
        default: return false;
    }
}

void label::mouse_in(vec2i point) {
    item::mouse_in(point);
    if (skin_type_ != skin_search_field) return;
    button_zone_ = get_button_zone(point);
    get_backend().set_cursor_shape(button_zone_ == zone_field ? cursor_ibeam : cursor_arrow);
}

void label::mouse_out() {
    item::mouse_out();
    if (skin_type_ != skin_search_field) return;
    button_zone_ = 0;
    get_backend().set_cursor_shape(cursor_arrow);
}

}  // namespace kelm::velg
