// The keys of a label being edited: commit and cancel, select all, the system clipboard, caret
// movement by character, word, line and end, selection with Shift, deletion, and the field
// jumps of the number-pair and time-code modes.

#include <algorithm>
#include <utility>

#include "kelm/gl/ui/velg/key_names.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/utf8_steps.h"
#include "kelm/platform/clipboard.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {

using kelm::platform::vk_back;
using kelm::platform::vk_tab;
using kelm::platform::vk_return;
using kelm::platform::vk_escape;
using kelm::platform::vk_space;
using kelm::platform::vk_end;
using kelm::platform::vk_home;
using kelm::platform::vk_left;
using kelm::platform::vk_up;
using kelm::platform::vk_right;
using kelm::platform::vk_down;
using kelm::platform::vk_delete;
namespace {

// Bytes at which Ctrl+Backspace cuts. The separator found goes together with the text behind it:
// with the caret at the end of "a/b.txt" the cut falls on the point at index 3 and leaves "a/b".
constexpr const char* path_separators = "\\/:,.; \t";

bool ctrl_alone(const key_modifier_state& live) { return live.control && !live.shift && !live.alt; }

}  // namespace

// Returns whether the key is used up. The base class sees the key first, so its handling does not
// depend on the label being edited; after that the edit commands come before the caret keys.
bool label::key_event(int virtual_key, int& key_state) {
    const bool bound = item::key_event(virtual_key, key_state);
    if (!editable_ || !editing_) return bound;
    // A mouse selection holds the keys off; a binding of the label wins over editing.
    if (selecting_ || bound) return true;
    // set_edit_mode sets this flag on entry and char_event drops characters while it is set, so
    // characters that come between entering the edit and the next key are not typed. A release
    // counts as such a key, hence the place before the test for one.
    edit_changed_ = false;
    // A handled key, or a release, leaves 0 here; a key that neither handler takes gets the old
    // value back below.
    const int blink = std::exchange(cursor_[2], 0);
    if (key_state == key_state_released) return true;
    const key_modifier_state live = get_backend().modifier_keys();
    if (run_edit_command(virtual_key, live) || run_caret_key(virtual_key, live)) return true;
    cursor_[2] = blink;
    // A printable key stays here while its character is on the way.
    return !key_code_to_text(virtual_key, live).empty();
}

bool label::run_edit_command(int virtual_key, const key_modifier_state& live) {
    if (virtual_key == vk_escape) {
        // The old text must be back before the edit ends, because set_edit_mode(false) lays out
        // whatever label_ holds and sends the text event. A cancelled edit therefore sends that
        // event too, with the restored text.
        label_ = std::exchange(extras_.edit().previous_label, std::string());
        display_label_ = label_;
        set_edit_mode(false);
        return true;
    }
    if (virtual_key == vk_return) {
        // Only Ctrl+Return in a multi-line mode makes a new line; in the single-line modes Return
        // commits with or without Ctrl.
        if (live.control && is_multi_line_text_mode(text_mode_))
            insert_text("\n");
        else
            set_edit_mode(false);
        return true;
    }
    // Ctrl together with Alt is AltGr, which types characters, so it must not reach the commands
    // below.
    if (!ctrl_alone(live)) return false;
    const int from = std::min(cursor_[0], cursor_[1]);
    const int to = std::max(cursor_[0], cursor_[1]);
    if (virtual_key == 'A') {
        cursor_[0] = 0;
        cursor_[1] = static_cast<int>(label_.size());
    } else if (virtual_key == 'C') {
        platform::clipboard_session clipboard;
        // Without a selection the clipboard keeps what it holds, as it is emptied only when there
        // is text to put in.
        if (from < to && clipboard.is_open()) {
            clipboard.empty();
            clipboard.set_text(label_.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        }
    } else if (virtual_key == 'V') {
        // The inner block ends the clipboard session before insert_text runs, which lays out the
        // label and in the search mode sends a text event. Pasted text passes the same acceptance
        // rules as typed text; if it is refused, label and selection stay as they were.
        std::optional<std::string> pasted;
        {
            const platform::clipboard_session clipboard;
            if (clipboard.is_open()) pasted = clipboard.get_text();
        }
        if (pasted) insert_text(*pasted);
    } else {
        // Other Ctrl keys go on to the caret keys, which is how Ctrl+Left and Ctrl+Backspace get
        // there.
        return false;
    }
    return true;
}

bool label::run_caret_key(int virtual_key, const key_modifier_state& live) {
    return cursor_[0] == cursor_[1] ? run_caret_key_without_selection(virtual_key, live)
                                    : run_caret_key_with_selection(virtual_key, live);
}

bool label::run_caret_key_without_selection(int virtual_key, const key_modifier_state& live) {
    const int p = cursor_[1];
    const int n = static_cast<int>(label_.size());
    // Becomes -1 when there is no blank, which equals no caret position, so the pair guards below
    // then do not apply.
    const int first_blank = static_cast<int>(label_.find(' '));
    const bool pair_mode = text_mode_ == text_mode_number_pair;
    // Without Shift the anchor follows the caret.
    const auto move_caret = [this, &live](int caret) {
        cursor_[1] = caret;
        if (!live.shift) cursor_[0] = caret;
    };
    switch (virtual_key) {
        case vk_delete:
            // In the pair mode the blank between the numbers cannot be deleted: in "12 34" Delete
            // at 2 and Backspace at 3 do nothing but still use up the key. Elsewhere a whole UTF-8
            // sequence goes, however many bytes it has.
            if (p < n && !(pair_mode && p == first_blank)) erase(p, utf8_next(label_, p) - p);
            return true;
        case vk_back:
            if (p == 0 || (pair_mode && p - 1 == first_blank)) return true;
            if (live.control && !pair_mode) {
                const size_t last = label_.find_last_of(path_separators);
                const int from = last == std::string::npos ? 0 : static_cast<int>(last);
                erase(from, n - from);
                cursor_ = {from, from, cursor_[2]};
            } else {
                const int from = utf8_previous(label_, p);
                erase(from, p - from);
                cursor_[0] = cursor_[1] = from;
            }
            return true;
        case vk_tab: select_field_for_tab(p, live.shift); return true;
        case vk_space:
            // Inside the first number the space bar jumps to the second one. With no blank yet
            // nothing moves here.
            if (pair_mode && first_blank >= 0 && p <= first_blank) select_second_number();
            return true;
        case vk_home:
        case vk_up:
            // A caret already at the end it should go to leaves the key unhandled, so key_event
            // can pass it on; the same holds for End and Down.
            if (p == 0) return false;
            move_caret(0);
            return true;
        case vk_end:
        case vk_down:
            if (p == n) return false;
            move_caret(n);
            return true;
        case vk_left: move_caret(caret_left(p, live.control)); return true;
        case vk_right: move_caret(caret_right(p, live.control)); return true;
        default: return false;
    }
}

// With a selection, deletion takes the selected range whatever its direction, and a movement
// without Shift drops the selection.
bool label::run_caret_key_with_selection(int virtual_key, const key_modifier_state& live) {
    const int a = cursor_[0];
    const int c = cursor_[1];
    const int from = std::min(a, c);
    const int to = std::max(a, c);
    const int n = static_cast<int>(label_.size());
    const int first_blank = static_cast<int>(label_.find(' '));
    // Indexes grow with (line, column), so the earlier position is the smaller index.
    const auto collapse = [this](int at) { cursor_[0] = cursor_[1] = at; };
    switch (virtual_key) {
        case vk_delete:
        case vk_back:
            erase(from, to - from);
            collapse(from);
            return true;
        // Counts from the anchor, which is the start of a field that an earlier Tab selected.
        case vk_tab: select_field_for_tab(a, live.shift); return true;
        case vk_space:
            if (text_mode_ == text_mode_number_pair && first_blank >= 0 && a <= first_blank) select_second_number();
            return true;
        case vk_home:
            // Shift+Home moves the earlier end and Shift+End the later one, whichever of them is
            // the caret: a selection from 2 to 5 becomes 0 to 5 with Shift+Home.
            if (live.shift)
                (a > c ? cursor_[1] : cursor_[0]) = 0;
            else
                collapse(0);
            return true;
        case vk_end:
            if (live.shift)
                (a > c ? cursor_[0] : cursor_[1]) = n;
            else
                collapse(n);
            return true;
        case vk_up:
        case vk_down:
            if (live.shift)
                cursor_[1] = caret_to_line(c, virtual_key == vk_up ? -1 : 1);
            else
                collapse(virtual_key == vk_up ? from : to);
            return true;
        case vk_left:
        case vk_right:
            // Without Shift the arrow only drops the selection at its near side; the caret takes
            // no further step, even with Ctrl.
            if (!live.shift)
                collapse(virtual_key == vk_left ? from : to);
            else
                cursor_[1] = virtual_key == vk_left ? caret_left(c, live.control) : caret_right(c, live.control);
            return true;
        default: return false;
    }
}

// Leaves cursor_ alone, so a caller that erases before the caret has to move it afterwards. The
// acceptance tests of insert_text are not applied to what remains.
void label::erase(int from, int count) {
    // The argument is label_ itself, so replace_text assigns the string to itself, which
    // std::string allows.
    replace_text(label_.erase(static_cast<size_t>(from), static_cast<size_t>(count)));
    if (text_mode_ == text_mode_search) send_text_event();
}

// Selects the field next to the one holding `from`, going round at either end. The pair mode
// ignores the direction, as with two fields both ways lead to the other one. In modes without
// fields nothing happens.
void label::select_field_for_tab(int from, bool backwards) {
    const int line_end = first_line_length();
    if (text_mode_ == text_mode_number_pair) {
        const size_t blank = label_.find(' ');
        if (blank == std::string::npos)
            set_selection(0, line_end);
        else if (from > static_cast<int>(blank))
            set_selection(0, static_cast<int>(blank));
        else
            select_second_number();
        return;
    }
    if (text_mode_ != text_mode_timecode) return;
    std::vector<int> colons;
    for (size_t at = label_.find(':'); at != std::string::npos; at = label_.find(':', at + 1))
        colons.push_back(static_cast<int>(at));
    const int m = static_cast<int>(colons.size());
    // The number of colons before `from` is also the index of its field. In "01:02:03" the colons
    // are at 2 and 5, so from 3 gives field 1: Tab selects 6 to 8 and Shift+Tab 0 to 2.
    const int f = static_cast<int>(std::ranges::count_if(colons, [from](int colon) { return colon < from; }));
    // Field k ends at colon k, and the last field, which has no colon after it, at the end of the
    // line.
    const auto colon_or_end = [&](int k) { return k < m ? colons[static_cast<size_t>(k)] : line_end; };
    if (!backwards) {
        if (f < m)
            set_selection(colons[static_cast<size_t>(f)] + 1, colon_or_end(f + 1));
        else
            set_selection(0, colon_or_end(0));
    } else if (f > 0) {
        set_selection(f < 2 ? 0 : colons[static_cast<size_t>(f - 2)] + 1, colons[static_cast<size_t>(f - 1)]);
    } else {
        set_selection(m > 0 ? colons[static_cast<size_t>(m - 1)] + 1 : 0, line_end);
    }
}

// Callers make sure there is a blank; without one the start would come out as 0 and the first
// number would be selected too.
void label::select_second_number() {
    set_selection(static_cast<int>(label_.find(' ')) + 1, first_line_length());
}

int label::caret_left(int index, bool by_word) const {
    const auto [line, column] = line_and_column_of(index);
    if (!by_word) {
        if (column > 0) return utf8_previous(label_, index);
        // Column 0 of a later line means that a new line precedes it, since an index at a wrap
        // belongs to the earlier line. The step to the end of the line above thus passes that new
        // line: in "ab\ncd" from 3 to 2.
        if (line == 0) return index;
        return index_of(line - 1, static_cast<int>(label_text_lines_[static_cast<size_t>(line - 1)].label_string_.size()));
    }
    if (column == 0) return index;
    const std::string& text = label_text_lines_[static_cast<size_t>(line)].label_string_;
    const char separator = text_mode_ == text_mode_timecode ? ':' : ' ';
    // The search begins before the caret. A separator directly there is stepped over; otherwise
    // the caret stops behind the one found, or at column 0. In "ab cd" the stops from the end are
    // 3, 2 and 0. A word step stays on its display line.
    const size_t found = text.rfind(separator, static_cast<size_t>(column - 1));
    const int s = found == std::string::npos ? -1 : static_cast<int>(found);
    return index_of(line, s + 1 == column ? s : s + 1);
}

int label::caret_right(int index, bool by_word) const {
    const auto [line, column] = line_and_column_of(index);
    const std::string& text = label_text_lines_[static_cast<size_t>(line)].label_string_;
    const int length = static_cast<int>(text.size());
    if (!by_word) {
        if (column < length) return utf8_next(label_, index);
        if (static_cast<size_t>(line) + 1 < label_text_lines_.size()) return index_of(line + 1, 0);
        return index_of(line, length);
    }
    const char separator = text_mode_ == text_mode_timecode ? ':' : ' ';
    const size_t found = text.find(separator, static_cast<size_t>(column));
    if (found == std::string::npos) return index_of(line, length);
    const int s = static_cast<int>(found);
    // The mirror of caret_left: stop in front of the next separator, or step over it when the
    // caret is already there. In "ab cd" the stops from 0 are 2, 3 and 5.
    return index_of(line, s == column ? s + 1 : s);
}

int label::caret_to_line(int index, int line_step) const {
    const auto [line, column] = line_and_column_of(index);
    const int last = static_cast<int>(label_text_lines_.size()) - 1;
    // The inner max keeps the upper bound from falling below the lower one when there are no
    // lines, which std::clamp does not allow. On the first or last line the caret stays on its
    // line.
    const int target = std::clamp(line + line_step, 0, std::max(last, 0));
    const int length = label_text_lines_.empty()
                           ? 0
                           : static_cast<int>(label_text_lines_[static_cast<size_t>(target)].label_string_.size());
    // Columns count bytes, so the same column on another line may fall inside a UTF-8 sequence;
    // the caret is then set to the start of that character.
    return utf8_character_start(label_, index_of(target, std::min(column, length)));
}

}  // namespace kelm::velg
