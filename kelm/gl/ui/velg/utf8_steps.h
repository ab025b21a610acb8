#pragma once
// Steps through UTF-8 text by whole characters: the caret and a selection of an edited label sit
// between characters, never between the bytes of one.

#include <algorithm>
#include <string>

namespace kelm::velg {

// The bytes of the sequence that a byte starts: 1 for ASCII, 2 to 4 for a lead byte, 0 for a
// byte that starts none (a continuation byte, or one that UTF-8 never uses).
inline int utf8_sequence_size(char first) {
    const auto byte = static_cast<unsigned char>(first);
    if (byte < 0x80) return 1;
    if (byte >= 0xC2 && byte <= 0xDF) return 2;
    if (byte >= 0xE0 && byte <= 0xEF) return 3;
    if (byte >= 0xF0 && byte <= 0xF4) return 4;
    return 0;
}

inline bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The index of the character after the one at `index`; the text's end at most.
inline int utf8_next(const std::string& text, int index) {
    const int end = static_cast<int>(text.size());
    int at = std::clamp(index + 1, 0, end);
    while (at < end && is_utf8_continuation(text[static_cast<size_t>(at)])) ++at;
    return at;
}

// The index of the character before `index`; 0 at least.
inline int utf8_previous(const std::string& text, int index) {
    int at = std::clamp(index - 1, 0, static_cast<int>(text.size()));
    while (at > 0 && is_utf8_continuation(text[static_cast<size_t>(at)])) --at;
    return at;
}

// `index`, or the start of the character whose bytes it falls between.
inline int utf8_character_start(const std::string& text, int index) {
    int at = std::clamp(index, 0, static_cast<int>(text.size()));
    while (at > 0 && at < static_cast<int>(text.size()) && is_utf8_continuation(text[static_cast<size_t>(at)])) --at;
    return at;
}

}  // namespace kelm::velg
