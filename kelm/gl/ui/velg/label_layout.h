#pragma once
// How a label's text becomes display lines: one line in the single-line text modes, one per
// text line in mode 2, each text line wrapped to the label's width in mode 8. Also the maps
// between a character index, its (line, column) and a pixel position on a line. Measures come
// from the back end's font metrics; the label keeps the lines and calls these on every change.
// Indexes and columns count bytes of the UTF-8 text, and never stop inside a sequence.

#include <string>
#include <vector>

#include "kelm/gl/ui/velg/backend.h"
#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::velg {

// A label's text modes: how its text is laid out and what may be typed into it. Only the
// multi-line and wrapped modes lay out more than one line.
inline constexpr int text_mode_search = 1;  // a text event after every change; "Search" while empty
inline constexpr int text_mode_multi_line = 2;
inline constexpr int text_mode_number = 3;
inline constexpr int text_mode_number_pair = 4;  // one number, or two separated by a blank
inline constexpr int text_mode_decimal = 5;      // commas become points
inline constexpr int text_mode_timecode = 6;
inline constexpr int text_mode_pattern = 7;  // matching the validation pattern
inline constexpr int text_mode_wrapped = 8;
bool is_multi_line_text_mode(int text_mode);

// One display line: its characters, blanks included, and its width in pixels.
struct label_text_line {
    std::string label_string_;
    int width_ = 0;
    bool operator==(const label_text_line&) const = default;
};

// What the layout needs of its label.
struct label_layout_settings {
    int text_mode = 0;
    font_description font;
    int label_width = 0;
    int h_alignment = 0;  // 0 centre, 1 left, 2 right
    int left_margin = 4;
    int vertical_margin = 2;
};

struct label_text_layout {
    std::vector<label_text_line> lines;
    // Widest line; line height x lines + twice the vertical margin.
    vec2i size;
};

label_text_layout layout_label_text(const std::string& text, const label_layout_settings& settings);

// The display lines of one text line (which holds no new line).
std::vector<label_text_line> wrap_text_line(const std::string& text_line, const label_layout_settings& settings);

// Re-cuts the lines so that each fits `width` less twice the width of "O": after the last blank
// that fits, or by characters for a word wider than that on its own.
std::vector<label_text_line> wrap_text(const std::vector<label_text_line>& lines, int width,
                                       const font_description& font);

// Characters of line `line` left of the label-local x (half a character rounds); 0 for a line
// that does not exist.
int get_char_index_at(const std::vector<label_text_line>& lines, int line, int x,
                      const label_layout_settings& settings);

struct line_and_column {
    int line = 0;
    int column = 0;
    bool operator==(const line_and_column&) const = default;
};

// The display line of a character index of `text` and its column there; an index at the end of
// a wrapped line belongs to that line. `lines` is the text's current layout.
line_and_column get_line_and_column(const std::string& text, int index, const std::vector<label_text_line>& lines,
                                    const label_layout_settings& settings);
// The character index of (line, column): the inverse of get_line_and_column.
int char_index_at_line(const std::string& text, int line, int column, const label_layout_settings& settings);

}  // namespace kelm::velg
