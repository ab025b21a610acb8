/*
 * Turns a label into a file name part by copying the kept characters and writing '_' for the rest.
 */
#include "kelm/gl/ui/velg/screenshot_name.h"

namespace kelm::velg {
namespace {

bool is_kept(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string clean_file_name_part(const std::string& text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (size_t n = 0; n < text.size(); ++n) {
        if (is_kept(text[n])) {
            cleaned += text[n];
            continue;
        }
        cleaned += '_';
        // A lead byte takes its continuation bytes with it, so "a/é" becomes "a__"; a continuation
        // byte without a lead gets its own '_'.
        if (static_cast<unsigned char>(text[n]) >= 0xC0)
            while (n + 1 < text.size() && is_continuation_byte(text[n + 1])) ++n;
    }
    return cleaned;
}

}  // namespace kelm::velg
