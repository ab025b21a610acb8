/*
 * Carries out the toolkit's drawing in OpenGL, putting off what it can while batching. Filled
 * shapes, skin images and texts are held in batches that reach GL in that order, so a new draw may
 * join an earlier kind only when it is clear of the later kinds already held. Program changes are
 * recorded in wanted_ and applied before a draw, once sync or sync_for has drawn what must come
 * first. A call that changes GL state held draws rely on has to flush them beforehand. Outside
 * begin_batching and end_batching nothing new is held.
 */
#include "kelm/gl/ui/velg_gl/gl_painter.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "kelm/config_singleton.h"
#include "kelm/log.h"

#include "kelm/gl/font_manager.h"
#include "kelm/gl/framebuffer.h"
#include "kelm/gl/picture.h"
#include "kelm/gl/gl_resources.h"
#include "kelm/gl/gl_scissor.h"
#include "kelm/gl/gl_tools.h"
#include "kelm/gl/gl_vertex_array.h"
#include "kelm/gl/texture.h"
#include "kelm/gl/velg_fp.h"
#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg_gl/gl_skin_image.h"

namespace kelm::velg {
namespace {

// The toolkit's vertex records are laid out as the GL layer's: GL reads them as they are.
static_assert(offsetof(vertex_t2f_v2f, x) == offsetof(gl::gl_vertex_t2f_v2f, x) &&
              sizeof(vertex_t2f_v2f) == sizeof(gl::gl_vertex_t2f_v2f));
static_assert(offsetof(vertex_c4f_v2f, x) == offsetof(gl::gl_vertex_c4f_v2f, x) &&
              sizeof(vertex_c4f_v2f) == sizeof(gl::gl_vertex_c4f_v2f));
static_assert(sizeof(vertex_v2f) == sizeof(gl::gl_vertex_v2f));

// The cast relies on the layouts asserted above. A list that is still mapped draws nothing.
template <typename gl_vertex, typename vertex>
void draw_list(const vertex_list<vertex>& list, int first, int count, int primitive) {
    if (list.is_mapped()) return;
    gl::draw_client_vertices(reinterpret_cast<const gl_vertex*>(list.data()), list.count(),
                             static_cast<GLenum>(primitive), first, count);
}

// The vertices of the range as GL reads them; none for a range GL would not draw.
template <typename gl_vertex, typename vertex>
std::span<const gl_vertex> drawn_range(const vertex_list<vertex>& list, int first, int count) {
    // Added in 64 bits, since first + count could overflow an int. In a list of 10 vertices, first
    // 8 and count 3 make 11, so nothing is drawn rather than the two that exist.
    if (list.is_mapped() || first < 0 || count <= 0 || int64_t{first} + count > int64_t{list.count()}) return {};
    return {reinterpret_cast<const gl_vertex*>(list.data()) + first, static_cast<size_t>(count)};
}

// The lowest and the highest corner of the vertices; none for no vertices or one that is not a number.
template <typename vertex>
std::optional<std::array<std::array<float, 2>, 2>> bounds_of(std::span<const vertex> points) {
    if (points.empty()) return std::nullopt;
    std::array<float, 2> low{points.front().x, points.front().y};
    std::array<float, 2> high = low;
    for (const vertex& point : points) {
        // std::min and std::max can pass over a NaN and leave bounds that look sound, so a NaN is
        // looked for by itself.
        if (std::isnan(point.x) || std::isnan(point.y)) return std::nullopt;
        low = {std::min(low[0], point.x), std::min(low[1], point.y)};
        high = {std::max(high[0], point.x), std::max(high[1], point.y)};
    }
    return std::array{low, high};
}

// Decides what draw_flat may hold: lines, points and kinds not named here are drawn at once.
bool is_filled(int primitive) {
    return primitive == GL_TRIANGLES || primitive == GL_TRIANGLE_STRIP || primitive == GL_TRIANGLE_FAN;
}

// A text's glyph quads as the font manager prepared them.
class gl_prepared_text : public prepared_text {
public:
    explicit gl_prepared_text(gl::font_text text) : text_(std::move(text)) {}
    const gl::font_text& text() const { return text_; }

private:
    gl::font_text text_;
};

// There is no default case, so a compiler can warn of a capability left out; the last return
// serves values outside the enumerators.
GLenum to_gl(capability which) {
    switch (which) {
        case capability::lighting:
            return GL_LIGHTING;
        case capability::multisample:
            return GL_MULTISAMPLE;
        case capability::depth_test:
            return GL_DEPTH_TEST;
        case capability::blend:
            return GL_BLEND;
        case capability::point_smooth:
            return GL_POINT_SMOOTH;
        case capability::line_smooth:
            return GL_LINE_SMOOTH;
    }
    return GL_BLEND;
}

// An RGB rectangle texture in a framebuffer, bound with a viewport and a top-left pixel
// projection of its size while the scope lasts, scissor testing locked off and the depth test
// passing equal depths. Everything comes back at the end.
class offscreen_target {
public:
    // The two flags record how far the set-up got, and the destructor undoes just that much. An
    // incomplete framebuffer leaves bound_ true and ready_ false, so it is merely unbound; an
    // invalid texture leaves nothing to undo. Callers must test is_ready() before drawing.
    offscreen_target(int width, int height) : width_(width), height_(height), fb_(0, false) {
        texture_.upload(width, height, nullptr, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, true);
        if (!texture_.is_valid()) return;
        fb_.bind();
        bound_ = true;
        fb_.attach_texture(texture_, 0, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
        fb_.push_viewport(0, 0, width, height);
        gl::gl_tools::instance().push_ortho(0, static_cast<float>(width), static_cast<float>(height), 0, -1, 1);
        glGetIntegerv(GL_DEPTH_FUNC, &depth_function_);
        glDepthFunc(GL_LEQUAL);
        // Read before the scissor is locked and switched off, since the destructor puts this state
        // back.
        saved_scissor_ = gl::gl_scissor::instance().get();
        gl::gl_scissor::instance().set_locked(true);
        gl::gl_scissor::instance().set_enabled(false);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ready_ = true;
    }
    ~offscreen_target() {
        // Undone in the reverse order of the constructor: scissor, depth function, projection,
        // viewport, and at last the framebuffer.
        if (ready_) {
            gl::gl_scissor& scissor = gl::gl_scissor::instance();
            scissor.set_locked(false);
            scissor.set_rect(saved_scissor_.x, saved_scissor_.y, saved_scissor_.width, saved_scissor_.height);
            scissor.set_enabled(saved_scissor_.enabled);
            glDepthFunc(static_cast<GLenum>(depth_function_));
            gl::gl_tools::instance().pop_ortho();
            fb_.pop_viewport();
        }
        if (bound_) fb_.unbind();
    }
    offscreen_target(const offscreen_target&) = delete;
    offscreen_target& operator=(const offscreen_target&) = delete;

    bool is_ready() const { return ready_; }
    // The image drawn so far, bottom row first as GL reads it.
    bool read(gl::picture_rgb& image) const {
        gl::gl_read_pixels(0, 0, width_, height_, image, GL_RGB);
        // A picture without data means that the read failed.
        return image.data() != nullptr;
    }

private:
    int width_;
    int height_;
    gl::texture_rectangle texture_{false};
    gl::framebuffer fb_;
    bool bound_ = false;
    bool ready_ = false;
    GLint depth_function_ = GL_LESS;
    gl::scissor_state saved_scissor_;
};

}  // namespace

// The fields are matched by position, so the order here has to follow that of
// gl::font_description.
gl::font_description to_gl_font(const font_description& font) {
    return {font.family, font.size, font.scale, font.sdf};
}

// Needs no flush: held shapes and images carry a colour in each vertex, and a text was handed the
// colour within its placement when it was held.
void gl_painter::set_color(const std::array<float, 4>& color) { glColor4f(color[0], color[1], color[2], color[3]); }

std::array<float, 4> gl_painter::get_color() const {
    std::array<float, 4> color{};
    glGetFloatv(GL_CURRENT_COLOR, color.data());
    return color;
}

bool gl_painter::is_program_loaded(program_variant variant) const { return programs_.is_loaded(variant); }

// Held draws go out first, with the programs as they were when the draws were held. The remembered
// parameters of the variant are then emptied, so none set before the load counts as set on the new
// program; shapes_can_wait, for one, says no until a mode is given again.
void gl_painter::load_program(program_variant variant) {
    sync();
    programs_.load(variant);
    wanted_.variant_values[static_cast<size_t>(variant)] = {};
}

// While batching this is just a note in wanted_: GL sees the last binding asked for at the next
// draw that needs it, and bindings replaced in between cost no GL call.
void gl_painter::bind_program(program_variant variant) {
    wanted_.bound = variant;
    apply_unless_batching();
}

// Clears whichever variant is bound; the argument plays no part.
void gl_painter::unbind_program(program_variant) {
    wanted_.bound.reset();
    apply_unless_batching();
}

void gl_painter::set_program_parameter(program_variant variant, int parameter, float x, float y, float z) {
    // The number indexes an array below, so one out of range is turned away here.
    if (!KELM_ASSERT(parameter >= 0 && parameter < program_settings::parameter_count, "is_valid_parameter( parameter_id )"))
        return;
    // Only the kernel uses y and z. Storing 0 for the other parameters keeps a stray y or z from
    // making two equal settings look different.
    wanted_.variant_values[static_cast<size_t>(variant)][static_cast<size_t>(parameter)] =
        parameter == gl::velg_fp_tex_kernel ? program_settings::value{x, y, z} : program_settings::value{x, 0, 0};
    apply_unless_batching();
}

void gl_painter::apply_unless_batching() {
    if (batching_) return;
    // Others may have bound a program since: the binding is made again.
    programs_.forget_binding();
    programs_.apply(wanted_);
}

// The full flush, for draws whose pixels are not known and for state changes: everything held is
// drawn, then the program the caller has asked for is put back in place of the batches' own.
void gl_painter::sync() {
    draw_held_texts();
    programs_.apply(wanted_);
}

// Makes GL ready for a draw within the given bounds, flushing as little as order allows. Held
// shapes are drawn in any case. If the draw meets a held text, all that is held goes out, as texts
// come last; if it meets images alone, the images go and the texts stay. With a text held over
// columns 20 to 40, a draw over 0 to 9 leaves it waiting.
void gl_painter::sync_for(std::array<float, 2> low, std::array<float, 2> high, int primitive) {
    draw_held_shapes();
    if (!texts_.empty() || holds_images()) {
        const draw_placement placement = draw_placement::current();
        const std::optional<pixel_box> reach = placement.reach(low, high, primitive);
        if (!texts_.is_clear_of(placement, reach))
            draw_held_texts();
        else if (!images_clear_of(placement, reach))
            draw_held_images();
    }
    programs_.apply(wanted_);
}

template <typename vertex>
void gl_painter::sync_for(std::span<const vertex> points, int primitive) {
    // The vertices are scanned only when a text or image is held, for otherwise there is nothing
    // to compare them with. Without bounds the full sync is made, which also covers an empty range
    // and a NaN.
    const std::optional<std::array<std::array<float, 2>, 2>> bounds =
        texts_.empty() && !holds_images() ? std::nullopt : bounds_of(points);
    if (!bounds) {
        sync();
        return;
    }
    sync_for((*bounds)[0], (*bounds)[1], primitive);
}

template <typename vertex>
void gl_painter::sync_for(const vertex_list<vertex>& list, int first, int count, int primitive) {
    sync_for(drawn_range<vertex>(list, first, count), primitive);
}

void gl_painter::sync_for_quad(float x, float y, float width, float height) {
    // A negative size reaches back from the corner: x 10 and width -4 span 6 to 10.
    sync_for({std::min(x, x + width), std::min(y, y + height)}, {std::max(x, x + width), std::max(y, y + height)},
             GL_TRIANGLE_STRIP);
}

// Keeps the fixed order of shapes, images, texts: draw_held_images draws the shapes before its own
// batches. The program applied here is the texts' own, so a caller that goes on to draw must apply
// wanted_ again.
void gl_painter::draw_held_texts() {
    draw_held_images();
    if (texts_.empty()) return;
    programs_.apply(texts_.program());
    texts_.draw();
}

void gl_painter::draw_held_images() {
    draw_held_shapes();
    // The batches share no pixels with one another, which hold_image sees to, so their order among
    // themselves does not matter.
    for (gl_image_batch& batch : images_) draw_image_batch(batch);
}

void gl_painter::draw_image_batch(gl_image_batch& batch) {
    // An image may have been held on top of a held shape without flushing it, so the shapes must
    // reach GL before the images do.
    draw_held_shapes();
    if (batch.empty()) return;
    programs_.apply(batch.program());
    batch.draw();
}

bool gl_painter::holds_images() const {
    return std::any_of(images_.begin(), images_.end(), [](const gl_image_batch& batch) { return !batch.empty(); });
}

bool gl_painter::images_clear_of(const draw_placement& placement, const std::optional<pixel_box>& reach) const {
    return std::all_of(images_.begin(), images_.end(),
                       [&](const gl_image_batch& batch) { return batch.is_clear_of(placement, reach); });
}

// Leaves the batch's program applied, not wanted_; whoever draws next applies its own.
void gl_painter::draw_held_shapes() {
    if (shapes_.empty()) return;
    programs_.apply(shapes_.program());
    shapes_.draw();
}

// Adds a filled shape to the shape batch. Shapes are drawn before the held images and texts,
// though this one was asked for after them, so whatever it meets among those has to be drawn
// first. When its extent is unknown, is_clear_of answers false for every batch that is not empty,
// and the flush follows from that.
template <typename gl_vertex>
void gl_painter::hold_shape(std::span<const gl_vertex> shape, int primitive) {
    if (shape.empty()) return;
    const draw_placement placement = draw_placement::current();
    const std::optional<std::array<std::array<float, 2>, 2>> bounds = bounds_of(shape);
    const std::optional<pixel_box> extent =
        bounds ? placement.extent((*bounds)[0], (*bounds)[1], primitive) : std::nullopt;
    const std::optional<pixel_box> reach = extent ? std::optional(placement.cut_to_scissor(*extent)) : std::nullopt;
    if (!texts_.is_clear_of(placement, reach))
        draw_held_texts();
    else if (!images_clear_of(placement, reach))
        draw_held_images();
    gl_shape_batch::setting wanted{wanted_, placement.viewport, std::nullopt};
    // The scissor is part of the setting only if it cuts the shape or might, the extent being
    // unknown. Shapes lying wholly inside different scissors can thus share a batch.
    if (placement.scissored && (!extent || placement.scissor_cuts(*extent))) wanted.scissor = placement.scissor;
    if (!shapes_.accepts(wanted, shape.size())) draw_held_shapes();
    // Plain vertices have no colour of their own and take the current one; the other kind brings
    // its colours along.
    if constexpr (std::is_same_v<gl_vertex, gl::gl_vertex_v2f>)
        shapes_.add(shape, primitive, placement.colour, wanted);
    else
        shapes_.add(shape, primitive, wanted);
}

// Shapes wait only while batching, with a loaded program bound whose colour mode is set and lies
// from colour_no_texture to pure_colour. The comparisons put a value half-way below the first mode
// outside the range and one half-way above the last inside it.
bool gl_painter::shapes_can_wait() const {
    if (!batching_ || !wanted_.bound || !programs_.is_loaded(*wanted_.bound)) return false;
    const std::optional<program_settings::value>& mode =
        wanted_.variant_values[static_cast<size_t>(*wanted_.bound)][gl::velg_fp_colorize];
    // The program takes a mode by its nearest whole number.
    return mode && (*mode)[0] > colour_mode::colour_no_texture - 0.5f &&
           (*mode)[0] <= colour_mode::pure_colour + 0.5f;
}

// Returns false when the image cannot be held, and the caller must then draw it itself; nothing
// has been flushed or changed by that point. Rectangle textures are refused because the batch
// binds its texture as GL_TEXTURE_2D.
bool gl_painter::hold_image(const gl::texture& texture, std::span<const gl::gl_vertex_t2f_v2f> image, int primitive) {
    if (!batching_ || image.empty() || !texture.has_data() || gl::is_rectangle_texture(&texture)) return false;
    const draw_placement placement = draw_placement::current();
    const std::optional<std::array<std::array<float, 2>, 2>> bounds = bounds_of(image);
    const std::optional<pixel_box> extent =
        bounds ? placement.extent((*bounds)[0], (*bounds)[1], primitive) : std::nullopt;
    // Unlike a shape, an image of unknown extent is not held: its batch needs the covered pixels
    // to answer is_clear_of later.
    if (!extent) return false;
    const pixel_box reach = placement.cut_to_scissor(*extent);
    // Images go to GL before texts, so a text this image covers must be drawn now. Held shapes
    // need no test, as they are drawn before images anyway.
    if (!texts_.is_clear_of(placement, reach)) draw_held_texts();
    gl_image_batch::setting wanted{texture.get_gl_name(), wanted_, placement.viewport, std::nullopt};
    if (placement.scissor_cuts(*extent)) wanted.scissor = placement.scissor;
    // The image joins the batch of its setting, else an empty one; batches it meets go first.
    gl_image_batch* joined = nullptr;
    // The loop goes on after a batch is found, since a later one may still overlap the image and
    // has to be drawn first. This keeps the batches clear of one another. The joined batch may
    // overlap the image, because within a batch the order of adding is kept.
    for (gl_image_batch& batch : images_) {
        if (!joined && batch.accepts(wanted, image.size()) && !batch.empty())
            joined = &batch;
        else if (!batch.is_clear_of(placement, reach))
            draw_image_batch(batch);
    }
    if (!joined) {
        // Searched for after the loop, which may just have emptied a batch.
        const auto empty =
            std::find_if(images_.begin(), images_.end(), [](const gl_image_batch& batch) { return batch.empty(); });
        // With no batch free, all of them are drawn and the first is used again. The iterator can
        // be compared afterwards because drawing empties the batches without resizing images_.
        if (empty == images_.end()) draw_held_images();
        joined = empty == images_.end() ? &images_.front() : &*empty;
    }
    // The shared handle keeps the GL texture alive until the batch is drawn, even if the caller
    // drops its own.
    joined->add(image, primitive, placement.colour, reach, wanted, texture.shared());
    return true;
}

// The held way copies the vertices, so the caller may change or free the list straight after. The
// other way flushes what the draw meets and reads the list at once.
template <typename gl_vertex, typename vertex>
void gl_painter::draw_flat(const vertex_list<vertex>& list, int first, int count, int primitive) {
    if (shapes_can_wait() && is_filled(primitive)) {
        hold_shape(drawn_range<gl_vertex>(list, first, count), primitive);
        return;
    }
    sync_for(list, first, count, primitive);
    draw_list<gl_vertex>(list, first, count, primitive);
}

// There is no is_filled test here: fill_rect, fill_triangle and fill_arc pass a strip, triangles
// and a fan, all of them filled. A new caller must keep to those kinds.
void gl_painter::draw_shape(const std::vector<gl::gl_vertex_v2f>& shape, int primitive) {
    if (shapes_can_wait()) {
        hold_shape(std::span(shape), primitive);
        return;
    }
    sync_for(std::span(shape), primitive);
    gl::gl_tools::instance().draw_vertices(shape, static_cast<GLenum>(primitive));
}

void gl_painter::begin_batching() {
    batching_ = true;
    // Other code may have bound a program since the last draw, so the remembered binding cannot be
    // relied on when the first one is applied.
    programs_.forget_binding();
}

void gl_painter::end_batching() {
    // Must come before the flag falls: it empties the batches and brings GL to the program last
    // asked for, which later unbatched calls build on.
    sync();
    batching_ = false;
}

void gl_painter::draw_vertices(const vertex_list<vertex_v2f>& list, int first, int count, int primitive) {
    draw_flat<gl::gl_vertex_v2f>(list, first, count, primitive);
}

// These vertices come without a texture handle, which an image batch needs, so they are drawn at
// once with whatever texture is bound.
void gl_painter::draw_vertices(const vertex_list<vertex_t2f_v2f>& list, int first, int count, int primitive) {
    sync_for(list, first, count, primitive);
    draw_list<gl::gl_vertex_t2f_v2f>(list, first, count, primitive);
}

void gl_painter::draw_vertices(const vertex_list<vertex_c4f_v2f>& list, int first, int count, int primitive) {
    draw_flat<gl::gl_vertex_c4f_v2f>(list, first, count, primitive);
}

void gl_painter::fill_rect(float x, float y, float width, float height) {
    draw_shape(gl::rect_vertices(x, y, width, height), GL_TRIANGLE_STRIP);
}

void gl_painter::draw_line(float x1, float y1, float x2, float y2) {
    // No reach is worked out for a line here, so everything held goes first.
    sync();
    gl::gl_tools::instance().draw_line(x1, y1, x2, y2);
}

void gl_painter::set_line_width(float width) { gl::gl_tools::instance().set_line_width(width); }

void gl_painter::set_point_size(float size) { glPointSize(size); }

float gl_painter::get_line_width() const {
    float width = 1;
    glGetFloatv(GL_LINE_WIDTH, &width);
    return width;
}

void gl_painter::fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    draw_shape({{x1, y1}, {x2, y2}, {x3, y3}}, GL_TRIANGLES);
}

void gl_painter::fill_arc(int centre_x, int centre_y, int radius, int segments, float start, float end) {
    draw_shape(gl::arc_vertices(centre_x, centre_y, radius, segments, start, end), GL_TRIANGLE_FAN);
}

// Held shapes and images are drawn with the matrices they were given under.
void gl_painter::push_matrix() {
    // Held texts may stay, since add_to_batch gave the text batch the placement current at the
    // time. The same goes for the other matrix calls below.
    draw_held_images();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void gl_painter::pop_matrix() {
    draw_held_images();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void gl_painter::translate(float x, float y) {
    draw_held_images();
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(x, y, 0);
}

// A turn normally puts sine terms into the matrix, so until it is popped the placement is not axis
// aligned: images and texts are then drawn at once, and a shape flushes held images and texts
// before it joins its batch.
void gl_painter::rotate(float degrees) {
    draw_held_images();
    glMatrixMode(GL_MODELVIEW);
    glRotatef(degrees, 0, 0, 1);
}

// An image that is not a gl_skin_image, or whose texture is not valid, draws nothing. The quad
// built here serves the batch alone; if hold_image refuses it, draw_texture starts again from the
// rectangle.
void gl_painter::draw_image(const skin_image& image, int x, int y, int width, int height) {
    const auto* loaded = dynamic_cast<const gl_skin_image*>(&image);
    if (!loaded) return;
    const gl::texture_ui& texture = loaded->texture();
    if (!texture.is_valid()) return;
    const std::array<gl::gl_vertex_t2f_v2f, 4> quad =
        gl::texture_2d::quad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                             static_cast<float>(height), texture.flipped(), false);
    if (!hold_image(texture, quad, GL_TRIANGLE_STRIP)) draw_texture(texture, x, y, width, height);
}

void gl_painter::draw_texture(const gl::texture& texture, int x, int y, int width, int height) {
    draw_texture_at(texture, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                    static_cast<float>(height), texture.flipped());
}

void gl_painter::draw_texture_at(const gl::texture& texture, float x, float y, float width, float height,
                                 bool flipped) {
    if (!texture.is_valid()) return;
    sync_for_quad(x, y, width, height);
    // The flip is the handle's own state: drawing puts it back as it found it.
    auto& drawn = const_cast<gl::texture&>(texture);
    const bool was_flipped = drawn.flipped();
    drawn.set_flipped(flipped);
    drawn.draw(x, y, width, height, false, false, false);
    drawn.set_flipped(was_flipped);
}

bool gl_painter::is_texture_valid(const gl::texture* texture) const { return texture && texture->is_valid(); }

bool gl_painter::is_rectangle_texture(const gl::texture* texture) const { return gl::is_rectangle_texture(texture); }

// A null or invalid texture has the size 0 by 0.
vec2i gl_painter::get_texture_size(const gl::texture* texture) const {
    if (!is_texture_valid(texture)) return {};
    return {texture->width(), texture->height()};
}

void gl_painter::draw_image_vertices(const skin_image& image, const vertex_list<vertex_t2f_v2f>& list, int first,
                                     int count, int primitive) {
    const auto* loaded = dynamic_cast<const gl_skin_image*>(&image);
    if (!loaded || !loaded->texture().is_valid()) return;
    if (hold_image(loaded->texture(), drawn_range<gl::gl_vertex_t2f_v2f>(list, first, count), primitive)) return;
    // Has to come before the texture is bound: drawing a held image batch leaves 2D texturing off
    // and unbound, so a flush after bind() would take the texture away from this draw.
    sync_for(list, first, count, primitive);
    gl::texture& texture = loaded->texture();
    texture.enable();
    texture.bind();
    texture.load_texture_matrix(true);
    draw_list<gl::gl_vertex_t2f_v2f>(list, first, count, primitive);
    // Held images are drawn with the texture matrix left as the identity, so it must not stay
    // changed after this draw.
    texture.reset_texture_matrix();
    texture.unbind();
}

// Gives null for an unknown font and for an empty text. draw_text takes a reference, so its caller
// has to test the pointer first.
std::shared_ptr<const prepared_text> gl_painter::prepare_text(const std::string& text, const font_description& font) {
    const gl::font* found = gl::font_manager::instance().get_font(to_gl_font(font));
    if (!found || text.empty()) return nullptr;
    return std::make_shared<gl_prepared_text>(found->prepare_text(text));
}

void gl_painter::prepare_font(const font_description& font) {
    // The atlas of a context is otherwise made by the first text drawn there.
    if (const gl::font* found = gl::font_manager::instance().get_font(to_gl_font(font))) found->atlas_name();
}

// Tries the batch first and falls back to drawing the text by itself. A prepared_text of another
// class is passed over.
void gl_painter::draw_text(const prepared_text& text, float x, float y) {
    const auto* prepared = dynamic_cast<const gl_prepared_text*>(&text);
    if (!prepared || add_to_batch(prepared->text(), x, y)) return;
    // On its own: the program switches of the text reach GL at once.
    const bool was_batching = std::exchange(batching_, false);
    // Everything held was asked for before this text, so it is drawn first.
    sync();
    gl::font_manager::instance().render_text(prepared->text(), x, y);
    batching_ = was_batching;
}

// Returns false when the text must be drawn by itself: outside batching, under a turned matrix, or
// when its vertices are not fit to batch. Its pixels are not compared with held shapes or images,
// because texts are drawn after both.
bool gl_painter::add_to_batch(const gl::font_text& text, float x, float y) {
    if (!batching_ || config_singleton::instance().get_debug_settings().skip_font_pass) return false;
    const uint32_t atlas = text.atlas();
    // Six vertices a character, two triangles for each quad: a text of 5 characters needs at least
    // 30.
    if (text.empty() || atlas == 0 || !text.vertices || text.vertices->count() < text.characters * 6) return false;
    const draw_placement placement = draw_placement::current();
    if (!placement.axis_aligned) return false;
    program_settings program;
    // While batching, bind_program and set_program_parameter write to wanted_ alone, so copying it
    // inside the callback captures the text's program without a GL call.
    gl::font_manager::instance().in_text_program([&] { program = wanted_; });
    if (!texts_.accepts(atlas, placement, program)) draw_held_texts();
    texts_.add(text, atlas, x, y, placement, program);
    return true;
}

scissor_state gl_painter::get_scissor() const {
    const gl::scissor_state state = gl::gl_scissor::instance().get();
    return {state.x, state.y, state.width, state.height, state.enabled};
}

// No flush is needed: held shapes and images keep in their setting the scissor that cuts them, and
// a text was added with its placement, scissor included.
void gl_painter::set_scissor(const scissor_state& state) {
    gl::gl_scissor& scissor = gl::gl_scissor::instance();
    scissor.set_rect(state.x, state.y, state.width, state.height);
    scissor.set_enabled(state.enabled);
}

// Pushes one matrix on each of the two stacks, so each call needs its pop_projection. Held shapes
// and images are drawn first, under the old matrices.
void gl_painter::push_projection(const projection& view) {
    draw_held_images();
    const int half_width = view.width / 2;
    const int half_height = view.height / 2;
    const auto scale = static_cast<float>(view.scale);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, view.width, view.height, 0, -1, 1);
    // About the window centre: ((p + offset) - centre) * scale + centre.
    glTranslatef(static_cast<float>(half_width), static_cast<float>(half_height), 0);
    // GL applies the last transform given to a point first, so the calls stand in the reverse
    // order of the formula. With width 800, scale 2 and offset 10, x 300 becomes (310 - 400) * 2 +
    // 400 = 220.
    glScalef(scale, scale, 1);
    glTranslatef(static_cast<float>(-half_width), static_cast<float>(-half_height), 0);
    glTranslatef(static_cast<float>(view.offset.x), static_cast<float>(view.offset.y), 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void gl_painter::pop_projection() {
    draw_held_images();
    gl::gl_tools::instance().pop_ortho();
}

bool gl_painter::is_enabled(capability which) const { return glIsEnabled(to_gl(which)) == GL_TRUE; }

// A switch such as blending acts on a held draw when it reaches GL, not when it was asked for, so
// everything held, texts included, is drawn under the old state first.
void gl_painter::set_enabled(capability which, bool enabled) {
    draw_held_texts();
    if (enabled)
        glEnable(to_gl(which));
    else
        glDisable(to_gl(which));
}

// Reads the RGB factors; set_blend_function gives colour and alpha the same pair.
std::array<int, 2> gl_painter::get_blend_function() const {
    std::array<int, 2> factors{};
    glGetIntegerv(GL_BLEND_SRC_RGB, &factors[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &factors[1]);
    return factors;
}

void gl_painter::set_blend_function(const std::array<int, 2>& factors) {
    // Held draws were asked for under the old factors and have to be blended with them.
    draw_held_texts();
    glBlendFunc(static_cast<GLenum>(factors[0]), static_cast<GLenum>(factors[1]));
}

bool gl_painter::save_offscreen_png(const std::string& path, int width, int height,
                                    const std::function<void()>& draw) {
    if (width <= 0 || height <= 0) return false;
    gl::picture_rgb image;
    {
        // Draws what is held into the framebuffer bound so far, before the target takes its place.
        // The second sync, after draw(), sends the batched rest of the picture into the target
        // before it is read. The block ends the target's scope, so the GL state is back before the
        // file is written.
        sync();
        const offscreen_target target(width, height);
        if (!target.is_ready()) return false;
        draw();
        sync();
        if (!target.read(image)) return false;
    }
    // save_png writes the bottom row last: the upright picture.
    return gl::picture::save_png(path, image);
}

// Buffers and textures released since the last frame: only this thread may delete them.
void gl_painter::flush_deferred_deletions() {
    // Draws first, so that no held draw still names an object that is about to be deleted.
    draw_held_texts();
    gl::flush_gl_deletions();
}

void gl_painter::push_debug_group(const std::string& name) {
    // The group closes when its object is destroyed in pop_debug_group. Nothing is flushed here,
    // so a held draw can reach GL under a later group than the one it was asked for in.
    debug_groups_.push_back(std::make_unique<gl::gl_debug_group>(name, 0));
}

void gl_painter::pop_debug_group() {
    // A pop without a matching push does nothing.
    if (!debug_groups_.empty()) debug_groups_.pop_back();
}

}  // namespace kelm::velg
