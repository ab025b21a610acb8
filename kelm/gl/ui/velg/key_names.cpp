/*
 * Two independent translations of a virtual-key code: get_key_name gives the label for menus,
 * key_code_to_text the characters the key types. Both handle the digit and letter ranges by
 * arithmetic and look the rest up in constant tables built on first use. A code that neither the
 * ranges nor the tables cover yields an empty string, which callers must expect.
 */
#include "kelm/gl/ui/velg/key_names.h"

#include <map>

namespace kelm::velg {
namespace {

// Labels for display, not typed text: the numeric pad's 107 and the main 187 both read "+",
// although 187 types "=" without Shift. Digits, letters and the pad's digits are absent because
// get_key_name answers them before it looks here.
const std::map<int, std::string>& named_keys() {
    static const std::map<int, std::string> names{
        {3, "Break"},         {8, "Back"},          {9, "Tab"},          {12, "Break"},      {13, "Enter"},
        {16, "Shift"},        {17, "Ctrl"},         {18, "Alt"},         {19, "Pause"},      {20, "Caps"},
        {27, "Esc"},          {32, "Space"},        {33, "Page up"},     {34, "Page down"},  {35, "End"},
        {36, "Home"},         {37, "Left arrow"},   {38, "Up arrow"},    {39, "Right arrow"}, {40, "Down arrow"},
        {41, "Select"},       {42, "Print"},        {43, "Exec"},        {44, "Print screen"}, {45, "Insert"},
        {46, "Del"},          {47, "Help"},         {95, "Sleep"},       {106, "*"},         {107, "+"},
        {108, "\\"},          {109, "-"},           {110, "."},          {111, "/"},         {112, "F1 "},
        {113, "F2"},          {114, "F3"},          {115, "F4"},         {116, "F5"},        {117, "F6"},
        {118, "F7"},          {119, "F8"},          {120, "F9"},         {121, "F10"},       {122, "F11"},
        {123, "F12"},         {144, "Num lock"},    {145, "Scroll"},     {160, "LShift"},    {161, "RShift"},
        {162, "LCtrl"},       {163, "RCtrl"},       {164, "LAlt"},       {165, "RAlt"},      {186, ";"},
        {187, "+"},           {188, ","},           {189, "-"},          {190, "."},         {191, "/"},
        {192, "~"},           {219, "["},           {221, "]"},          {222, "'"},
    };
    return names;
}

// Punctuation keys of the US layout (VK_OEM_*): without and with Shift.
const std::map<int, std::pair<std::string, std::string>>& typed_punctuation() {
    static const std::map<int, std::pair<std::string, std::string>> texts{
        {32, {" ", " "}},   {186, {";", ":"}}, {187, {"=", "+"}},  {188, {",", "<"}},
        {189, {"-", "_"}},  {190, {".", ">"}}, {191, {"/", "?"}},  {192, {"`", "~"}},
        {219, {"[", "{"}},  {220, {"\\", "|"}}, {221, {"]", "}"}}, {222, {"'", "\""}},
    };
    return texts;
}

// The numeric pad types only without Shift.
std::string numeric_pad_text(int virtual_key) {
    // The pad's digits are consecutive from 96, so 103 gives '0' + 7, the character "7".
    if (virtual_key >= 96 && virtual_key <= 105) return std::string(1, static_cast<char>('0' + virtual_key - 96));
    switch (virtual_key) {
        case 106: return "*";
        case 107: return "+";
        case 109: return "-";
        case 110: return ".";
        case 111: return "/";
        default: return {};
    }
}

}  // namespace

// Ctrl, Alt and Caps Lock play no part: Ctrl+C still yields "c", so a caller that treats such
// chords as commands has to sort them out itself.
std::string key_code_to_text(int virtual_key, const key_modifier_state& modifiers) {
    const bool shift = modifiers.shift;
    if (virtual_key >= '0' && virtual_key <= '9') {
        // Indexed by the digit, so ")" comes first for 0; Shift with 1 takes index 1, "!".
        static const char shifted_digits[] = ")!@#$%^&*(";
        return std::string(1, shift ? shifted_digits[virtual_key - '0'] : static_cast<char>(virtual_key));
    }
    // Letter codes equal the capital letters, so without Shift 65 becomes 97, "a". A code of 97 is
    // no letter here: it is the pad's 1 and falls through to numeric_pad_text.
    if (virtual_key >= 'A' && virtual_key <= 'Z')
        return std::string(1, static_cast<char>(shift ? virtual_key : virtual_key - 'A' + 'a'));
    const auto punctuation = typed_punctuation().find(virtual_key);
    if (punctuation != typed_punctuation().end())
        return shift ? punctuation->second.second : punctuation->second.first;
    return shift ? std::string() : numeric_pad_text(virtual_key);
}

std::string get_key_name(int virtual_key) {
    // Digits and capital letters are named by their own character.
    if ((virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= 'A' && virtual_key <= 'Z'))
        return std::string(1, static_cast<char>(virtual_key));
    // The pad's digits get a prefix that tells them from the main row: 105 reads "NUM 9", 57 just
    // "9".
    if (virtual_key >= 96 && virtual_key <= 105) return "NUM " + std::to_string(virtual_key - 96);
    const auto found = named_keys().find(virtual_key);
    return found == named_keys().end() ? std::string() : found->second;
}

}  // namespace kelm::velg
