#pragma once
// The process-wide source of text: fonts by description (loaded once, cached for the run),
// measuring, shortening to a width with a suffix, and drawing prepared texts through the
// toolkit's fragment program in its distance-field mode. Every font is made at size 32 as a
// distance-field font and scaled to the size asked for; the sizes of one face share its atlas.
//
// Font files: the family names a file in the font folder (".ttf" appended when it has no font
// extension), else in the system's fonts; "arial" and the other Windows faces are their
// Liberation twins, falling back to Liberation Sans when theirs is not installed, and so is the
// default family "default_font"; anything not found is DejaVu Sans. A face that cannot be opened is remembered and not tried again. GL
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kelm/gl/font.h"
#include "kelm/gl/font_loader.h"

namespace kelm::gl {

// How the font manager reaches the toolkit's fragment program: the current program mode and a
// switch to a mode (3: the 2D variant set up for distance-field text).
struct text_program_switch {
    std::function<int32_t()> current_mode;
    std::function<void(int32_t)> enable_mode;
};

inline constexpr int32_t sdf_text_program_mode = 3;

class font_manager {
public:
    static font_manager& instance();

    font_manager(const font_manager&) = delete;
    font_manager& operator=(const font_manager&) = delete;

    // The cached or newly loaded font; null when no face can be had.
    font* get_font(font_description description);
    // 0 without a font.
    int32_t get_text_width(std::string_view text, const font_description& description);
    int32_t get_text_height(const font_description& description);
    // Shortens `text` to `max_width` with `suffix`, never inside a UTF-8 sequence. True when
    // shortened (or when there is no font, with an empty result); false when it fits as is.
    bool fit_text(std::string_view text, int32_t max_width, const font_description& description, std::string& result,
                  int32_t& result_width, std::string_view suffix);
    // Prepares and renders at (x, y) moved by the anchor (column: left, centre, right; row:
    // y plus the height, plus half of it, unchanged; 6 leaves the origin as given). Empty
    // without a font.
    font_text draw_text(std::string_view text, float x, float y, const font_description& description,
                        int32_t anchor);
    // Draws a prepared text with its origin at (x, y).
    void render_text(const font_text& text, float x, float y);
    // Runs `step` with the program switched to distance-field text, then switches back.
    void in_text_program(const std::function<void()>& step);

    // At the end of the GUI run: every font goes with its atlas, then FreeType. Fonts asked for
    // afterwards cannot be had.
    void shut_down();
    bool has_freetype() const { return loader_.is_ready(); }

    const font_description& default_description() const { return default_description_; }
    // Searched first for font files; empty: the working folder.
    void set_font_folder(std::string folder) { font_folder_ = std::move(folder); }
    // Where the installed faces are (/usr/share/fonts/truetype; tests point it elsewhere).
    void set_system_font_folder(std::string folder) { system_font_folder_ = std::move(folder); }
    void set_program_switch(text_program_switch program_switch) { program_switch_ = std::move(program_switch); }
    const text_program_switch& program_switch() const { return program_switch_; }

    // The face file that a family resolves to.
    std::string font_path(const std::string& family) const;

private:
    font_manager();

    font_description default_description_{"default_font", 11, 1.0f, false};
    font_loader loader_;
    std::unordered_map<font_description, std::unique_ptr<font>, font_description_hash> fonts_;
    // Faces rendered at size 32 by file: every scale of a face shares one atlas.
    std::unordered_map<std::string, std::shared_ptr<const font_face>> faces_;
    std::set<std::string> failed_paths_;
    std::string font_folder_;
    std::string system_font_folder_ = "/usr/share/fonts/truetype";
    text_program_switch program_switch_;
};

}  // namespace kelm::gl
