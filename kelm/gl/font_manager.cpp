/*
 * Turns font descriptions into cached fonts, and uses them to measure, shorten and draw texts.
 * Measuring, fitting and drawing all go through get_font, which normalises the description,
 * searches fonts_, and on a miss resolves the family to a path and looks in faces_ before loading.
 * Fonts are keyed by description but faces by path, so families and sizes that lead to the same
 * file share one atlas. Failed paths stay in failed_paths_ for the rest of the run, even across
 * shut_down.
 */
#include "kelm/gl/font_manager.h"

#include <GL/glew.h>

#include <array>
#include <filesystem>
#include <vector>

#include "kelm/config_singleton.h"
#include "kelm/gl/gl_hooks.h"
#include "kelm/string_utils.h"

namespace kelm::gl {
namespace {

constexpr int32_t sdf_font_size = 32;

// Windows font files and the free faces of the same metrics that stand for them here; the
// toolkit's default family is Arial's twin as well.
struct font_alias {
    const char* windows_name;
    const char* file;
};
constexpr std::array<font_alias, 6> font_aliases = {{
    {"arial.ttf", "liberation/LiberationSans-Regular.ttf"},
    {"default_font.ttf", "liberation/LiberationSans-Regular.ttf"},
    {"arialbd.ttf", "liberation/LiberationSans-Bold.ttf"},
    {"ariali.ttf", "liberation/LiberationSans-Italic.ttf"},
    {"cour.ttf", "liberation/LiberationMono-Regular.ttf"},
    {"times.ttf", "liberation/LiberationSerif-Regular.ttf"},
}};
// An alias whose face is not installed falls back to the closest face that is, DejaVu Sans last.
constexpr const char* sans_font = "liberation/LiberationSans-Regular.ttf";
constexpr const char* fallback_font = "dejavu/DejaVuSans.ttf";

bool has_font_extension(const std::string& name) {
    for (const char* extension : {".otf", ".otc", ".ttf", ".ttc"})
        if (name.find(extension) != std::string::npos) return true;
    return false;
}

bool is_file(const std::string& path) {
    std::error_code error;
    // The overload with an error code returns false for a missing or unreadable path instead of
    // throwing.
    return std::filesystem::is_regular_file(path, error);
}

std::string lower_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

font_manager& font_manager::instance() {
    // Never destroyed: the atlas textures need a GL context that is gone by exit.
    static font_manager* const manager = new font_manager();
    return *manager;
}

font_manager::font_manager() {
    // A context's atlas textures go with it; a later context makes its own.
    gl_hooks::instance().register_hook(gl_hooks::context_destroy, [this](gl_hooks::gl_event) {
        for (const auto& [path, face] : faces_) face->forget_current_context();
    });
}

// Resolves in order: the font folder, then the system folder's candidates. "Arial" becomes
// "Arial.ttf"; if the font folder lacks it, the lower-cased name matches an alias, and Liberation
// Sans is tried before DejaVu Sans. A match replaces the candidate list, so the Windows name
// itself is not looked for among the system fonts.
std::string font_manager::font_path(const std::string& family) const {
    const std::string name = has_font_extension(family) ? family : family + ".ttf";
    if (const std::string local = join_path(font_folder_, name, ""); is_file(local)) return local;
    const std::string file = get_file_name(name);
    std::vector<std::string> candidates = {file};
    for (const font_alias& alias : font_aliases)
        if (lower_case(file) == alias.windows_name) candidates = {alias.file, sans_font};
    candidates.push_back(fallback_font);
    for (const std::string& candidate : candidates)
        if (const std::string system = join_path(system_font_folder_, candidate, ""); is_file(system)) return system;
    // None installed: the load fails and the font is reported missing.
    return join_path(system_font_folder_, fallback_font, "");
}

// The caller's scale and sdf are overwritten, so descriptions that differ only in these share one
// font. The pointer belongs to fonts_ and is valid until shut_down.
font* font_manager::get_font(font_description description) {
    description.sdf = true;
    // 0.03125 is 1/32, the inverse of sdf_font_size: size 11 gives scale 0.34375 and size 64 gives
    // 2. The requested size survives only in the scale, which keeps the cache keys of different
    // sizes apart.
    description.scale = static_cast<float>(description.size) * 0.03125f;
    description.size = sdf_font_size;
    // The cache is searched before the path is resolved, so changing a font folder later has no
    // effect on descriptions already loaded.
    if (const auto cached = fonts_.find(description); cached != fonts_.end()) return cached->second.get();
    const std::string path = font_path(description.family);
    if (failed_paths_.contains(path)) return nullptr;
    // operator[] inserts an empty entry for a new path; if the load fails, it must be erased
    // again, since the context hook calls through every face in the map without a null check.
    std::shared_ptr<const font_face>& face = faces_[path];
    if (!face) face = loader_.load(path, sdf_font_size);
    if (!face) {
        faces_.erase(path);
        failed_paths_.insert(path);
        return nullptr;
    }
    return fonts_.emplace(description, std::make_unique<font>(description, face)).first->second.get();
}

void font_manager::shut_down() {
    // Fonts share ownership of their faces, so they go first. A font_text still held by a caller
    // keeps its face alive beyond this.
    fonts_.clear();
    faces_.clear();
    loader_.release();
}

int32_t font_manager::get_text_width(std::string_view text, const font_description& description) {
    const font* found = get_font(description);
    return found ? found->text_width(text) : 0;
}

int32_t font_manager::get_text_height(const font_description& description) {
    const font* found = get_font(description);
    return found ? found->height() : 0;
}

bool font_manager::fit_text(std::string_view text, int32_t max_width, const font_description& description,
                            std::string& result, int32_t& result_width, std::string_view suffix) {
    result.clear();
    result_width = 0;
    const font* found = get_font(description);
    if (!found) return true;
    const int32_t width = found->text_width(text);
    result_width = width;
    if (max_width >= width) {
        result = text;
        return false;
    }
    const int32_t suffix_width = found->text_width(suffix);
    // A suffix that fills the width leaves no room for text, so the result is empty, without even
    // the suffix.
    if (max_width <= suffix_width) {
        result_width = 0;
        return true;
    }
    // Starting from the suffix width reserves its room. With a limit of 100, a suffix of 12 and
    // characters of 9.5, nine fit (97.5) and the tenth would reach 107; the reported width is 97.
    float running = static_cast<float>(suffix_width);
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8_sequence_length(text, at);
        const std::string_view character = text.substr(at, length);
        const float next = running + found->char_width(atlas_codes(character).front());
        // The sum stays a float and is truncated only for the comparison, so 100.9 still fits into
        // 100.
        if (max_width < static_cast<int32_t>(next)) break;
        result += character;
        running = next;
        at += length;
    }
    result += suffix;
    result_width = static_cast<int32_t>(running);
    return true;
}

font_text font_manager::draw_text(std::string_view text, float x, float y, const font_description& description,
                                  int32_t anchor) {
    const font* found = get_font(description);
    if (!found) return {};
    // Anchors 0 to 8 form a grid: the remainder by 3 selects the column, the quotient the row.
    // Halves are whole pixels: anchor 4 with a text 25 wide and 13 high moves x by -12 and y by
    // +6. Anchor 6 needs no measuring.
    if (anchor != 6) {
        const int32_t w = found->text_width(text);
        const int32_t h = found->height();
        if (anchor == 1 || anchor == 4 || anchor == 7) x -= static_cast<float>(w / 2);
        if (anchor == 2 || anchor == 5 || anchor == 8) x -= static_cast<float>(w);
        if (anchor == 3 || anchor == 4 || anchor == 5) y += static_cast<float>(h / 2);
        if (anchor == 0 || anchor == 1 || anchor == 2) y += static_cast<float>(h);
    }
    font_text prepared = found->prepare_text(text);
    render_text(prepared, x, y);
    return prepared;
}

void font_manager::render_text(const font_text& text, float x, float y) {
    if (config_singleton::instance().get_debug_settings().skip_font_pass) return;
    const uint32_t atlas = text.atlas();
    // These exits must stay ahead of the translation, which is undone only at the end.
    if (text.empty() || atlas == 0 || !text.vertices) return;
    glTranslatef(x, y, 0);
    in_text_program([&] {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, atlas);
        // Five characters need 30 vertices; a shorter array is not drawn, as the call would read
        // past its end.
        if (text.vertices->count() >= text.characters * 6)
            text.vertices->draw_arrays(GL_TRIANGLES, 0, static_cast<int32_t>(text.characters * 6));
    });
    // GL_TEXTURE_2D is left unbound and disabled whatever it was before, so callers that draw
    // textured geometry next must enable it again.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glTranslatef(-x, -y, 0);
}

void font_manager::in_text_program(const std::function<void()>& step) {
    // Without a switch installed the step still runs, under whatever program is bound. The
    // previous mode is read before switching so that a caller already in another mode gets it
    // back.
    const int32_t previous_mode = program_switch_.current_mode ? program_switch_.current_mode() : 0;
    if (program_switch_.enable_mode) program_switch_.enable_mode(sdf_text_program_mode);
    step();
    if (program_switch_.enable_mode) program_switch_.enable_mode(previous_mode);
}

}  // namespace kelm::gl
