#pragma once
// The painter the GUI installs: the toolkit's drawing carried out with the OpenGL layer. It owns
// the two variants of the toolkit's fragment program, draws vertex lists from client memory,
// skin images and textures as quads, texts through the font manager, and keeps the scissor,
// projection, switches and debug groups in GL. While batching, program bindings and parameters
// reach GL only before a draw, flat shapes in one program setting are gathered and drawn
// together before anything else, and skin images of one texture and texts in one font are
// gathered and drawn together before anything else is drawn over their pixels; vertex lists and
// rectangles clear of those pixels go first. Held shapes are drawn before held images, held
// images before held texts: what is held later over the pixels of one held earlier in a batch
// drawn later has that batch drawn first. GUI thread only, with the GL context current from its
// first call to its destruction.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kelm/gl/font.h"
#include "kelm/gl/gl_debug_group.h"
#include "kelm/gl/ui/velg/painter.h"
#include "kelm/gl/ui/velg_gl/gl_image_batch.h"
#include "kelm/gl/ui/velg_gl/gl_program_set.h"
#include "kelm/gl/ui/velg_gl/gl_shape_batch.h"
#include "kelm/gl/ui/velg_gl/gl_text_batch.h"

namespace kelm::velg {

class gl_painter : public painter {
public:
    gl_painter() = default;
    gl_painter(const gl_painter&) = delete;
    gl_painter& operator=(const gl_painter&) = delete;

    void set_color(const std::array<float, 4>& color) override;
    std::array<float, 4> get_color() const override;

    bool is_program_loaded(program_variant variant) const override;
    void load_program(program_variant variant) override;
    void bind_program(program_variant variant) override;
    void unbind_program(program_variant variant) override;
    void set_program_parameter(program_variant variant, int parameter, float x, float y, float z) override;

    void draw_vertices(const vertex_list<vertex_v2f>& list, int first, int count, int primitive) override;
    void draw_vertices(const vertex_list<vertex_t2f_v2f>& list, int first, int count, int primitive) override;
    void draw_vertices(const vertex_list<vertex_c4f_v2f>& list, int first, int count, int primitive) override;

    void fill_rect(float x, float y, float width, float height) override;
    void draw_line(float x1, float y1, float x2, float y2) override;
    void set_line_width(float width) override;
    void set_point_size(float size) override;
    float get_line_width() const override;
    void fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3) override;
    void fill_arc(int centre_x, int centre_y, int radius, int segments, float start, float end) override;
    void push_matrix() override;
    void pop_matrix() override;
    void translate(float x, float y) override;
    void rotate(float degrees) override;

    void draw_image(const skin_image& image, int x, int y, int width, int height) override;
    void draw_texture(const gl::texture& texture, int x, int y, int width, int height) override;
    void draw_texture_at(const gl::texture& texture, float x, float y, float width, float height,
                         bool flipped) override;
    bool is_texture_valid(const gl::texture* texture) const override;
    bool is_rectangle_texture(const gl::texture* texture) const override;
    vec2i get_texture_size(const gl::texture* texture) const override;
    void draw_image_vertices(const skin_image& image, const vertex_list<vertex_t2f_v2f>& list, int first, int count,
                             int primitive) override;

    std::shared_ptr<const prepared_text> prepare_text(const std::string& text, const font_description& font) override;
    void draw_text(const prepared_text& text, float x, float y) override;
    void prepare_font(const font_description& font) override;

    scissor_state get_scissor() const override;
    void set_scissor(const scissor_state& state) override;

    void push_projection(const projection& view) override;
    void pop_projection() override;

    bool is_enabled(capability which) const override;
    void set_enabled(capability which, bool enabled) override;
    std::array<int, 2> get_blend_function() const override;
    void set_blend_function(const std::array<int, 2>& factors) override;

    bool save_offscreen_png(const std::string& path, int width, int height,
                            const std::function<void()>& draw) override;
    void begin_batching() override;
    void end_batching() override;
    void flush_deferred_deletions() override;
    void push_debug_group(const std::string& name) override;
    void pop_debug_group() override;

private:
    // GL made to hold everything asked so far, the gathered shapes, images and texts drawn first.
    void sync();
    // GL made to hold everything asked so far for a draw over the vertices in [low, high],
    // the gathered shapes drawn first, and the images and texts unless the draw is clear of them.
    void sync_for(std::array<float, 2> low, std::array<float, 2> high, int primitive);
    template <typename vertex>
    void sync_for(std::span<const vertex> points, int primitive);
    template <typename vertex>
    void sync_for(const vertex_list<vertex>& list, int first, int count, int primitive);
    // For a textured quad at (x, y) of that size, which may run either way from there.
    void sync_for_quad(float x, float y, float width, float height);
    // Drawing the held texts draws the held images first, and those the held shapes: some lie
    // beneath them.
    void draw_held_texts();
    void draw_held_images();
    // One batch of images, the held shapes first; the other batches keep theirs.
    void draw_image_batch(gl_image_batch& batch);
    void draw_held_shapes();
    // A list of flat vertices (plain or coloured): filled shapes held in the shape batch while
    // batching, anything else drawn at once.
    template <typename gl_vertex, typename vertex>
    void draw_flat(const vertex_list<vertex>& list, int first, int count, int primitive);
    // A filled shape in the current colour, held or drawn at once as draw_flat does.
    void draw_shape(const std::vector<gl::gl_vertex_v2f>& shape, int primitive);
    template <typename gl_vertex>
    void hold_shape(std::span<const gl_vertex> shape, int primitive);
    // Shapes wait only for a program that samples no texture: a texture bound meanwhile (a
    // font's glyphs uploaded) cannot change how they look.
    bool shapes_can_wait() const;
    bool holds_images() const;
    // No held image meets a draw of that reach.
    bool images_clear_of(const draw_placement& placement, const std::optional<pixel_box>& reach) const;
    // Holds a skin image's vertices in the image batch while batching; false when it must be
    // drawn at once.
    bool hold_image(const gl::texture& texture, std::span<const gl::gl_vertex_t2f_v2f> image, int primitive);
    void apply_unless_batching();
    // False when the text must be drawn on its own.
    bool add_to_batch(const gl::font_text& text, float x, float y);

    gl_program_set programs_;
    program_settings wanted_;
    gl_text_batch texts_;
    gl_shape_batch shapes_;
    // Held images of a few textures at once, in batches whose pixels do not meet: the cells of a
    // table column alternate between the images of their states.
    std::array<gl_image_batch, 4> images_;
    bool batching_ = false;
    std::vector<std::unique_ptr<gl::gl_debug_group>> debug_groups_;
};

// The font manager's description of a toolkit font.
gl::font_description to_gl_font(const font_description& font);

}  // namespace kelm::velg
