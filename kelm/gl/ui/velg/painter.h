#pragma once
// What the toolkit's drawing needs of GL, as one narrow seam: the current colour, the toolkit
// program's two variants and their parameters, vertex lists drawn by range, rectangles, lines,
// textures and skin images drawn as quads, the scissor, the projection and the few switches the
// frame pass saves and restores. The GUI installs the GL painter (the GL half); unit tests
// install a recording painter and read what an item drew; without either the null painter
// draws nothing. GUI thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "kelm/gl/ui/velg/backend.h"
#include "kelm/gl/ui/velg/velg_types.h"
#include "kelm/gl/ui/velg/vertex_list.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

class skin_image;

// The two compiled variants of the toolkit's fragment program.
enum class program_variant { rectangle = 0, texture_2d = 1 };

// The blend factors the toolkit draws with, as GL enums.
inline constexpr int blend_src_alpha = 0x0302;
inline constexpr int blend_one_minus_src_alpha = 0x0303;

// GL switches the frame pass saves, sets and restores.
enum class capability { lighting, multisample, depth_test, blend, point_smooth, line_smooth };
inline constexpr int capability_count = 6;

// A scissor rectangle in window pixels, origin bottom left, with its switch.
struct scissor_state {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool enabled = false;
    bool operator==(const scissor_state&) const = default;
};

// The 2D projection of a frame: workspace units to window pixels, y downwards. A point p is
// shown at ((p + offset) - centre) * scale + centre, centre being (width / 2, height / 2).
// A text made ready for drawing in one font: its glyph quads, built at the origin.
class prepared_text {
public:
    virtual ~prepared_text() = default;
};

struct projection {
    int width = 0;
    int height = 0;
    double scale = 1.0;  // zoom x scale in the workspace, scale alone outside it
    vec2i offset;        // pan + centre offset in the workspace, centre offset alone outside it
    bool operator==(const projection&) const = default;
};

class painter {
public:
    virtual ~painter() = default;

    // The GL current colour.
    virtual void set_color(const std::array<float, 4>& color) = 0;
    virtual std::array<float, 4> get_color() const = 0;

    // The toolkit program: whether a variant compiled, binding one (or none), and its
    // parameters by number (x alone for the float ones; x, y, z for the kernel).
    virtual bool is_program_loaded(program_variant variant) const = 0;
    // Compiles the variant; a failure is logged and leaves it not loaded.
    virtual void load_program(program_variant variant) = 0;
    virtual void bind_program(program_variant variant) = 0;
    virtual void unbind_program(program_variant variant) = 0;
    virtual void set_program_parameter(program_variant variant, int parameter, float x, float y = 0,
                                       float z = 0) = 0;

    // Draws `count` vertices from `first` as one primitive (primitive_* codes); nothing for an
    // empty range, one that passes the end, or a list still mapped.
    virtual void draw_vertices(const vertex_list<vertex_v2f>& list, int first, int count, int primitive) = 0;
    virtual void draw_vertices(const vertex_list<vertex_t2f_v2f>& list, int first, int count, int primitive) = 0;
    virtual void draw_vertices(const vertex_list<vertex_c4f_v2f>& list, int first, int count, int primitive) = 0;

    // Shapes in the current colour.
    virtual void fill_rect(float x, float y, float width, float height) = 0;
    virtual void draw_line(float x1, float y1, float x2, float y2) = 0;
    virtual void set_line_width(float width) = 0;
    virtual float get_line_width() const = 0;
    virtual void set_point_size(float size) = 0;
    virtual void fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3) = 0;
    // A pie slice from `start` to `end` degrees (counter-clockwise from the right on the screen),
    // in `segments` steps.
    virtual void fill_arc(int centre_x, int centre_y, int radius, int segments, float start, float end) = 0;

    // The model-view matrix, as GL's stack: each push is matched by a pop; a translation or a
    // turn (degrees, counter-clockwise on a y-up screen, so clockwise in the toolkit's y-down
    // pixels) applies to what is drawn after it.
    virtual void push_matrix() = 0;
    virtual void pop_matrix() = 0;
    virtual void translate(float x, float y) = 0;
    virtual void rotate(float degrees) = 0;

    // One quad of the image or texture at (x, y, width, height), in the current colour and
    // program; nothing for an image or texture that is not valid.
    virtual void draw_image(const skin_image& image, int x, int y, int width, int height) = 0;
    virtual void draw_texture(const gl::texture& texture, int x, int y, int width, int height) = 0;
    // The same at a place in fractions of a pixel, with the texture's vertical flip set to
    // `flipped` for this quad alone.
    virtual void draw_texture_at(const gl::texture& texture, float x, float y, float width, float height,
                                 bool flipped) = 0;
    // The texture holds a GL texture name; rectangle textures sample with texel coordinates.
    virtual bool is_texture_valid(const gl::texture* texture) const = 0;
    virtual bool is_rectangle_texture(const gl::texture* texture) const = 0;
    // The texture's width and height in texels; (0, 0) for one that is not valid.
    virtual vec2i get_texture_size(const gl::texture* texture) const = 0;
    // Draws `count` vertices from `first` as one primitive with the image's texture bound and
    // addressed by unit coordinates; nothing for an image that is not valid.
    virtual void draw_image_vertices(const skin_image& image, const vertex_list<vertex_t2f_v2f>& list, int first,
                                     int count, int primitive) = 0;

    // Builds the glyph quads of the text in the font; null when the font cannot be had or the
    // text is empty. Drawing puts the text's origin (the bottom left of its line) at (x, y).
    virtual std::shared_ptr<const prepared_text> prepare_text(const std::string& text,
                                                              const font_description& font) = 0;
    virtual void draw_text(const prepared_text& text, float x, float y) = 0;
    // Loads the font and makes it ready to draw in the current GL context (its glyph atlas
    // included), so that the first text drawn in it does not wait on the disk or an upload.
    virtual void prepare_font(const font_description&) {}

    virtual scissor_state get_scissor() const = 0;
    virtual void set_scissor(const scissor_state& state) = 0;

    // Pushes the projection and an identity model-view; each push is matched by a pop.
    virtual void push_projection(const projection& view) = 0;
    virtual void pop_projection() = 0;

    virtual bool is_enabled(capability which) const = 0;
    virtual void set_enabled(capability which, bool enabled) = 0;
    // Source and destination factors of the blend function, as GL enums.
    virtual std::array<int, 2> get_blend_function() const = 0;
    virtual void set_blend_function(const std::array<int, 2>& factors) = 0;

    // Runs `draw` into an off-screen RGB image of width x height pixels (origin top left, y down,
    // depth test with less-or-equal, nothing scissored) and writes the image as a PNG file at
    // `path` through a temporary file renamed over it once complete. The GL state comes back as
    // it was. False, with nothing left at the path, when the image cannot be made or written.
    virtual bool save_offscreen_png(const std::string& path, int width, int height,
                                    const std::function<void()>& draw) = 0;

    // Between these two the painter may hold drawing and state changes back, to draw the texts
    // that share a font in one call; the end carries out everything held. Held draws keep their
    // order and pixels. The frame pass draws inside them.
    virtual void begin_batching() {}
    virtual void end_batching() {}

    // Releases GL objects whose owners died since the last frame.
    virtual void flush_deferred_deletions() = 0;
    // Names a stretch of GL calls for a GL debugger; each push is matched by a pop.
    virtual void push_debug_group(const std::string& name) = 0;
    virtual void pop_debug_group() = 0;
};

// The painter in use; the null painter until one is installed.
painter& get_painter();
// Installs a painter for the whole toolkit (null: the null painter again). GUI thread only.
void set_painter(std::shared_ptr<painter> installed);

// A named debug group around a drawing step, closed when the step ends.
class debug_group_scope {
public:
    explicit debug_group_scope(const std::string& name) { get_painter().push_debug_group(name); }
    ~debug_group_scope() { get_painter().pop_debug_group(); }
    debug_group_scope(const debug_group_scope&) = delete;
    debug_group_scope& operator=(const debug_group_scope&) = delete;
};

}  // namespace kelm::velg
