/*
 * Cuts a label's text into display lines with pixel widths, and converts between text indexes,
 * line positions and pixels. layout_label_text splits at new lines in the multi-line modes and
 * hands each text line to wrap_text_line, which in the wrapped mode leaves lines that are too wide
 * to line_cutter. The cut pieces follow each other without gaps and keep their blanks, so the
 * index maps can add up their sizes. Those maps wrap the text again instead of reading stored
 * positions, and so match a kept layout only while text and settings are the same as when it was
 * made.
 */
#include "kelm/gl/ui/velg/label_layout.h"

#include <algorithm>
#include <cstddef>

#include "kelm/log.h"

namespace kelm::velg {
namespace {

// Without the font each width is 0, so layout still gives lines, only without extent.
int measure(const std::string& text, const font_description& font) {
    const backend& metrics = get_backend();
    return metrics.has_font(font) ? metrics.text_width(text, font) : 0;
}

label_text_line measured_line(std::string text, const font_description& font) {
    // Measured in a statement of its own because the braces below evaluate left to right: the text
    // would be moved away before it was measured.
    const int width = measure(text, font);
    return {std::move(text), width};
}

// Bytes of the UTF-8 sequence that starts at `at`.
size_t sequence_length(const std::string& text, size_t at) {
    // Starts behind the first byte, so the result is at least 1 and loops that step by it advance
    // even on a stray continuation byte.
    size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end - at;
}

// Cuts one line wider than the limit, left to right.
class line_cutter {
public:
    line_cutter(const std::string& line, int width, const font_description& font, std::vector<label_text_line>& out)
        : line_(line), font_(font), out_(out) {
        // With an "O" of 10 pixels and a width of 80, a line must stay below 60 and a broken word
        // is cut once it reaches 40.
        const int o = measure("O", font) * 2;
        fit_limit_ = width - o;
        chunk_limit_ = width - 2 * o;
    }

    // Tries ever longer candidates from start_, each ending behind a blank. With 10 pixels a
    // character and a limit of 60, "aa bb cc" goes so: "aa " fits, "aa bb " reaches 60, so "aa "
    // is put out; then "bb " fits and "bb cc" with 50 is the rest.
    void cut() {
        while (start_ < line_.size()) {
            const size_t blank = line_.find(' ', search_from_);
            const bool whole_rest = blank == std::string::npos;
            const size_t end = whole_rest ? line_.size() : blank + 1;
            const std::string candidate = line_.substr(start_, end - start_);
            if (measure(candidate, font_) < fit_limit_) {
                if (whole_rest) return emit(start_, line_.size());
                pending_end_ = end;
                search_from_ = end;
            } else if (pending_end_ > start_) {
                emit(start_, pending_end_);
                // The next candidate ends at the same blank again: skipping it would join two
                // words that do not fit together and break them by characters.
                search_from_ = start_;
            } else {
                break_by_characters(end);
                search_from_ = end;
            }
        }
    }

private:
    void emit(size_t from, size_t to) {
        out_.push_back(measured_line(line_.substr(from, to - from), font_));
        start_ = to;
    }

    // A single word wider than the limit: chunks that reach the narrower limit; what is left
    // after the last chunk joins the next candidate.
    void break_by_characters(size_t end) {
        size_t chunk_end = start_;
        while (chunk_end < end) {
            chunk_end += sequence_length(line_, chunk_end);
            // Tested after the character is added, so each chunk holds at least one and the loop
            // advances even with a limit below zero. With a limit of 40 and 10 pixels a character,
            // "abcdefghij" gives "abcd" and "efgh"; "ij" stays. Such a rest is below the narrower
            // limit and so passes the wider one, which lets cut() finish.
            if (measure(line_.substr(start_, chunk_end - start_), font_) >= chunk_limit_) emit(start_, chunk_end);
        }
    }

    const std::string& line_;
    const font_description& font_;
    std::vector<label_text_line>& out_;
    int fit_limit_ = 0;
    int chunk_limit_ = 0;
    size_t start_ = 0;
    // Starts at 1 so that a blank at the very front is not taken as a break of its own.
    size_t search_from_ = 1;
    // End of the longest candidate that fitted, its blank included; of use only while greater than
    // start_.
    size_t pending_end_ = 0;
};

// A line wider than the label starts at the left margin instead of left of the label. In a label
// of 100 pixels a line of 60 starts at 20 when centred and at 40 when right-aligned.
int text_offset(const label_text_line& line, const label_layout_settings& settings) {
    if (settings.h_alignment == 1) return settings.left_margin;
    if (settings.h_alignment == 2) return std::max(settings.left_margin, settings.label_width - line.width_);
    return std::max(settings.left_margin, (settings.label_width - line.width_) / 2);
}

size_t end_of_text_line(const std::string& text, size_t from) {
    const size_t found = text.find('\n', from);
    return found == std::string::npos ? text.size() : found;
}

}  // namespace

bool is_multi_line_text_mode(int text_mode) {
    return text_mode == text_mode_multi_line || text_mode == text_mode_wrapped;
}

label_text_layout layout_label_text(const std::string& text, const label_layout_settings& settings) {
    label_text_layout layout;
    if (is_multi_line_text_mode(settings.text_mode)) {
        size_t from = 0;
        // Ends only after the piece that reaches the end of the text, so "a\n" gives a second,
        // empty piece and the caret has a line to stand on behind the new line.
        while (true) {
            const size_t end = end_of_text_line(text, from);
            const std::vector<label_text_line> wrapped = wrap_text_line(text.substr(from, end - from), settings);
            layout.lines.insert(layout.lines.end(), wrapped.begin(), wrapped.end());
            if (end == text.size()) break;
            from = end + 1;
        }
    } else {
        std::string one_line = text;
        // One blank for one new line keeps the length, so indexes into the text remain valid
        // columns of this line.
        std::replace(one_line.begin(), one_line.end(), '\n', ' ');
        layout.lines.push_back(measured_line(std::move(one_line), settings.font));
    }
    for (const label_text_line& line : layout.lines) layout.size.x = std::max(layout.size.x, line.width_);
    const backend& metrics = get_backend();
    const int line_height = metrics.has_font(settings.font) ? metrics.text_height(settings.font) : 0;
    layout.size.y = line_height * static_cast<int>(layout.lines.size()) + 2 * settings.vertical_margin;
    return layout;
}

std::vector<label_text_line> wrap_text_line(const std::string& text_line, const label_layout_settings& settings) {
    KELM_ASSERT(text_line.find('\n') == std::string::npos, "s.find( '\\n' ) == ::std::string::npos");
    // Serves both as the input for wrapping and, in the other modes or without the font, as the
    // result.
    std::vector<label_text_line> lines{measured_line(text_line, settings.font)};
    if (settings.text_mode == text_mode_wrapped && get_backend().has_font(settings.font))
        return wrap_text(lines, settings.label_width - settings.left_margin, settings.font);
    return lines;
}

std::vector<label_text_line> wrap_text(const std::vector<label_text_line>& lines, int width,
                                       const font_description& font) {
    const int fit_limit = width - measure("O", font) * 2;
    std::vector<label_text_line> wrapped;
    for (const label_text_line& line : lines) {
        const int line_width = measure(line.label_string_, font);
        // The same limit as in line_cutter, so a line handed over there is known not to fit as a
        // whole.
        if (line_width < fit_limit)
            wrapped.push_back({line.label_string_, line_width});
        else
            line_cutter(line.label_string_, width, font, wrapped).cut();
    }
    return wrapped;
}

// The result is a column of that display line, not an index into the text. An x left of the text
// gives 0, one beyond its end the length of the line.
int get_char_index_at(const std::vector<label_text_line>& lines, int line, int x,
                      const label_layout_settings& settings) {
    if (line < 0 || line >= static_cast<int>(lines.size())) return 0;
    const label_text_line& shown = lines[static_cast<size_t>(line)];
    const float local_x = static_cast<float>(x - text_offset(shown, settings));
    const std::string& text = shown.label_string_;
    // Boundaries measured as whole prefixes, where the caret and the selection are drawn; summed
    // one by one, the truncated character widths would drift left along the line.
    int boundary = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = sequence_length(text, at);
        const int next = measure(text.substr(0, at + length), settings.font);
        // For a character drawn from 20 to 30, an x of 24 stops before it and 25 goes past it.
        if (local_x < static_cast<float>(boundary) + static_cast<float>(next - boundary) / 2.0f) break;
        boundary = next;
        at += length;
    }
    return static_cast<int>(at);
}

line_and_column get_line_and_column(const std::string& text, int index, const std::vector<label_text_line>& lines,
                                    const label_layout_settings& settings) {
    if (!is_multi_line_text_mode(settings.text_mode)) return {0, index};
    const auto target = static_cast<size_t>(std::max(index, 0));
    size_t p = 0;
    int l = 0;
    bool on_line = false;
    while (p < target && p < text.size() && !on_line) {
        // Met only for an empty text line, as the new line after a filled one is skipped at the
        // end of the loop.
        if (text[p] == '\n') {
            ++l;
            ++p;
            continue;
        }
        const size_t end = end_of_text_line(text, p);
        for (const label_text_line& shown : wrap_text_line(text.substr(p, end - p), settings)) {
            // With >= an index at a wrap stays at the end of the earlier line instead of starting
            // the next one.
            if (p + shown.label_string_.size() >= target) {
                on_line = true;
                break;
            }
            ++l;
            p += shown.label_string_.size();
        }
        if (!on_line) ++p;  // the text line's own new line
    }
    const line_and_column found{l, index - static_cast<int>(p)};
    // `lines` serves only for these checks, and the second one runs only if the first holds, as it
    // reads lines[l].
    if (KELM_ASSERT(static_cast<size_t>(l) < lines.size(), "line_index < label_text_lines_.size()"))
        KELM_ASSERT(static_cast<size_t>(found.column) <= lines[static_cast<size_t>(l)].label_string_.length(),
                    "label_index <= label_text_lines_[line_index].label_string_.length()");
    return found;
}

int char_index_at_line(const std::string& text, int line, int column, const label_layout_settings& settings) {
    if (!is_multi_line_text_mode(settings.text_mode)) return column;
    size_t p = 0;
    int l = 0;
    while (l < line && p < text.size()) {
        if (text[p] == '\n') {
            ++l;
            ++p;
            continue;
        }
        const size_t end = end_of_text_line(text, p);
        const std::vector<label_text_line> shown = wrap_text_line(text.substr(p, end - p), settings);
        size_t passed = 0;
        while (passed < shown.size() && l < line) {
            p += shown[passed++].label_string_.size();
            ++l;
        }
        // Skipped when the wanted line lies within a wrapped text line: p is then already at its
        // start, and no new line stands between the two pieces.
        if (passed == shown.size()) ++p;  // the text line's own new line
    }
    return static_cast<int>(p) + column;
}

}  // namespace kelm::velg
