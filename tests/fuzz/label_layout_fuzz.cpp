// Label layout over any text, width and mode: wrapping ends, keeps every character, and the
// index maps stay inverse. Label texts come from peers (system names, projects) and from typing.
// Input: a byte for the text mode, a byte for the label width, then the text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kelm/gl/ui/velg/fixed_metrics_backend.h"
#include "kelm/gl/ui/velg/label_layout.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::velg;
    kelm::fuzz::quiet_log();
    if (size < 2) return 0;
    static const bool installed = [] {
        set_backend(std::make_shared<fixed_metrics_backend>(7, 13));
        return true;
    }();
    (void)installed;
    label_layout_settings settings;
    settings.text_mode = data[0] % 10;
    settings.label_width = data[1];
    const std::string text = kelm::fuzz::as_text(data + 2, size - 2);

    const label_text_layout layout = layout_label_text(text, settings);
    kelm::fuzz::require(!layout.lines.empty() || settings.text_mode == text_mode_wrapped, "a line is laid out");
    if (!is_multi_line_text_mode(settings.text_mode)) return 0;

    std::string joined;
    for (const label_text_line& line : layout.lines) joined += line.label_string_;
    std::string without_new_lines = text;
    std::erase(without_new_lines, '\n');
    // A label narrower than two "O"s drops empty lines only, never characters.
    kelm::fuzz::require(joined == without_new_lines, "wrapping keeps every character");

    if (settings.label_width < 4 + 2 * 2 * 7) return 0;
    for (int index = 0; index <= static_cast<int>(text.size()); ++index) {
        const line_and_column at = get_line_and_column(text, index, layout.lines, settings);
        kelm::fuzz::require(at.line >= 0 && at.line < static_cast<int>(layout.lines.size()), "a line of the layout");
        kelm::fuzz::require(char_index_at_line(text, at.line, at.column, settings) == index, "the maps are inverse");
    }
    return 0;
}
