/*
 * Turns painter calls into plain records and either stores or carries out each one. Drawing and
 * state calls build a call_key for hold, which appends it to the current frame while recording and
 * otherwise sends it through pass at once; vertex calls go through hold_vertices, which copies the
 * vertices first. Setters that have a matching query also update state_, so that code drawing in a
 * frame reads back what it set. Two frame slots are used, one keeping the last frame replayed for
 * comparison. The order is begin_frame, the drawing, end_frame, and then replay, if wanted, before
 * the next begin_frame clears the slot.
 */
#include "kelm/gl/ui/velg_gl/frame_recorder.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "kelm/gl/font_manager.h"
#include "kelm/gl/texture.h"

namespace kelm::velg {
namespace {

// Selects the case in pass. A new kind needs a case there, as the default drops the call silently.
enum call_kind {
    set_color_call,
    bind_program_call,
    unbind_program_call,
    program_parameter_call,
    plain_vertices_call,
    textured_vertices_call,
    coloured_vertices_call,
    fill_rect_call,
    draw_line_call,
    line_width_call,
    point_size_call,
    fill_triangle_call,
    fill_arc_call,
    push_matrix_call,
    pop_matrix_call,
    translate_call,
    rotate_call,
    draw_image_call,
    draw_texture_call,
    draw_texture_at_call,
    image_vertices_call,
    draw_text_call,
    set_scissor_call,
    push_projection_call,
    pop_projection_call,
    set_enabled_call,
    blend_function_call,
    begin_batching_call,
    end_batching_call,
    push_debug_group_call,
    pop_debug_group_call,
};

// A prepared text as the recorder hands it out: the inner painter's, with a number of its own
// that no later preparation takes, so that a text drawn at the place of another one is told
// apart from it even when it reuses its memory.
class held_text : public prepared_text, public std::enable_shared_from_this<held_text> {
public:
    held_text(std::shared_ptr<const prepared_text> inner, uint64_t serial) : inner_(std::move(inner)), serial_(serial) {}
    const prepared_text& inner() const { return *inner_; }
    uint64_t serial() const { return serial_; }

private:
    std::shared_ptr<const prepared_text> inner_;
    // Goes into the key of each held draw of this text, where it is compared along with the
    // address.
    uint64_t serial_;
};

template <typename vertex>
bool same_vertices(const vertex_list<vertex>& a, const vertex_list<vertex>& b) {
    // Compares bytes, not numbers: 0.0 against -0.0 counts as a change, which costs a redraw but
    // never hides one. Empty lists are equal without their data pointers being used.
    return a.count() == b.count() && (a.count() == 0 || std::memcmp(a.data(), b.data(), a.count() * sizeof(vertex)) == 0);
}

// The vertices of the range appended to the store; false for a range the GL painter would not draw.
template <typename vertex>
bool append(vertex_list<vertex>& store, const vertex_list<vertex>& list, int first, int count) {
    // The sum is formed in 64 bits so that two large ints cannot wrap to a small number. Starting
    // at 10 with 5 vertices in a list of 12 gives 15 and is refused.
    if (list.is_mapped() || first < 0 || count <= 0 || static_cast<uint64_t>(first) + count > list.count())
        return false;
    // The old count is where the new range starts; vertices held earlier in the frame stay in
    // front of it, as their keys refer to them by offset.
    const uint32_t at = store.count();
    store.resize(at + static_cast<uint32_t>(count));
    vertex* written = store.map();
    std::memcpy(written + at, list.data() + first, static_cast<size_t>(count) * sizeof(vertex));
    store.unmap();
    return true;
}

// Whole numbers travel through the keys as floats, which hold them exactly up to 16777216.
int as_int(float number) { return static_cast<int>(number); }

}  // namespace

frame_recorder::frame_recorder(std::shared_ptr<painter> inner) : inner_(std::move(inner)) {}

// Empties the vectors without giving back their capacity, and lets go of the texts the old frame
// kept alive. The start state and texel count are left, since begin_frame and end_frame overwrite
// them.
void frame_recorder::held_frame::clear() {
    keys.clear();
    texts.clear();
    plain.resize(0);
    textured.resize(0);
    coloured.resize(0);
    unsure = false;
}

// The starting state counts because the same calls draw differently from another colour or
// scissor. The texel count catches a texture redrawn under unchanged calls: 7 at the last replay
// and 8 now means a new frame. An unsure frame is not even the same as itself.
bool frame_recorder::held_frame::same_as(const held_frame& other) const {
    return !unsure && !other.unsure && start == other.start && texel_changes == other.texel_changes &&
           keys == other.keys && same_vertices(plain, other.plain) && same_vertices(textured, other.textured) &&
           same_vertices(coloured, other.coloured);
}

void frame_recorder::begin_frame() {
    // Keeps the replayed frame intact for comparison. The first frame uses slot 0; once that is
    // replayed, the next goes to slot 1, and slot 1 is reused for as long as its frames are not
    // replayed.
    if (current_ == last_replayed_) current_ = 1 - current_;
    held().clear();
    state_ = {inner_->get_color(), inner_->get_line_width(), inner_->get_scissor(), {}, inner_->get_blend_function()};
    // Capabilities are used as indexes here, so their values must run from 0 to capability_count -
    // 1.
    for (int which = 0; which < capability_count; ++which)
        state_.enabled[static_cast<size_t>(which)] = inner_->is_enabled(static_cast<capability>(which));
    // Copied before any drawing, since state_ goes on changing with the frame's setters.
    held().start = state_;
    recording_ = true;
}

bool frame_recorder::end_frame() {
    recording_ = false;
    held().texel_changes = gl::texel_change_count();
    // The first test also keeps -1 from being used as an index when nothing has been replayed yet.
    return last_replayed_ < 0 || !held().same_as(frames_[last_replayed_]);
}

void frame_recorder::replay() {
    // The held frame already went through the text program where it draws texts.
    gl::font_manager& fonts = gl::font_manager::instance();
    gl::text_program_switch program_switch = fonts.program_switch();
    // With the switch left in place, the inner painter's text drawing would change programs a
    // second time around each text.
    fonts.set_program_switch({});
    // Textures and skin images are held by bare pointer, so they must still exist here; texts
    // prepared by this recorder are kept alive by the frame.
    for (const call_key& key : held().keys) pass(*inner_, key, held());
    fonts.set_program_switch(std::move(program_switch));
    // From now on begin_frame leaves this slot alone until another frame is replayed.
    last_replayed_ = current_;
}

void frame_recorder::hold(call_key key) {
    // Both ways end in pass, so a call is unpacked alike inside and outside a frame. Vertex calls
    // outside a frame do not come here, because their keys point into the frame's stores.
    if (recording_) held().keys.push_back(std::move(key));
    else pass(*inner_, key, held());
}

void frame_recorder::pass(painter& gl, const call_key& key, held_frame& frame) {
    const auto& n = key.numbers;
    // The same pointer is read as both types before the kind is known; only the one that fits the
    // kind is dereferenced below.
    const auto* image = static_cast<const skin_image*>(key.object);
    const auto* texture = static_cast<const gl::texture*>(key.object);
    switch (key.kind) {
        case set_color_call: gl.set_color({n[0], n[1], n[2], n[3]}); return;
        case bind_program_call: gl.bind_program(static_cast<program_variant>(n[0])); return;
        case unbind_program_call: gl.unbind_program(static_cast<program_variant>(n[0])); return;
        case program_parameter_call:
            gl.set_program_parameter(static_cast<program_variant>(n[0]), as_int(n[1]), n[2], n[3], n[4]);
            return;
        // The first number is the offset in the frame's store, not the one the caller gave for its
        // own list.
        case plain_vertices_call: gl.draw_vertices(frame.plain, as_int(n[0]), as_int(n[1]), as_int(n[2])); return;
        case textured_vertices_call:
            gl.draw_vertices(frame.textured, as_int(n[0]), as_int(n[1]), as_int(n[2]));
            return;
        case coloured_vertices_call:
            gl.draw_vertices(frame.coloured, as_int(n[0]), as_int(n[1]), as_int(n[2]));
            return;
        case image_vertices_call:
            // Shares the textured store with the plain textured calls, as both use the same vertex
            // layout.
            gl.draw_image_vertices(*image, frame.textured, as_int(n[0]), as_int(n[1]), as_int(n[2]));
            return;
        case fill_rect_call: gl.fill_rect(n[0], n[1], n[2], n[3]); return;
        case draw_line_call: gl.draw_line(n[0], n[1], n[2], n[3]); return;
        case line_width_call: gl.set_line_width(n[0]); return;
        case point_size_call: gl.set_point_size(n[0]); return;
        case fill_triangle_call: gl.fill_triangle(n[0], n[1], n[2], n[3], n[4], n[5]); return;
        case fill_arc_call: gl.fill_arc(as_int(n[0]), as_int(n[1]), as_int(n[2]), as_int(n[3]), n[4], n[5]); return;
        case push_matrix_call: gl.push_matrix(); return;
        case pop_matrix_call: gl.pop_matrix(); return;
        case translate_call: gl.translate(n[0], n[1]); return;
        case rotate_call: gl.rotate(n[0]); return;
        case draw_image_call: gl.draw_image(*image, as_int(n[0]), as_int(n[1]), as_int(n[2]), as_int(n[3])); return;
        case draw_texture_call:
            // The flip in n[4] is not passed on; it is in the key only so that a changed flip
            // makes the frame differ.
            gl.draw_texture(*texture, as_int(n[0]), as_int(n[1]), as_int(n[2]), as_int(n[3]));
            return;
        case draw_texture_at_call: gl.draw_texture_at(*texture, n[0], n[1], n[2], n[3], n[4] != 0); return;
        // The pointer was stored as a prepared_text, so it must be cast back to exactly that type.
        case draw_text_call: gl.draw_text(*static_cast<const prepared_text*>(key.object), n[0], n[1]); return;
        case set_scissor_call:
            gl.set_scissor({as_int(n[0]), as_int(n[1]), as_int(n[2]), as_int(n[3]), n[4] != 0});
            return;
        case push_projection_call:
            gl.push_projection({as_int(n[0]), as_int(n[1]), key.wide, {as_int(n[2]), as_int(n[3])}});
            return;
        case pop_projection_call: gl.pop_projection(); return;
        case set_enabled_call: gl.set_enabled(static_cast<capability>(n[0]), n[1] != 0); return;
        case blend_function_call: gl.set_blend_function({as_int(n[0]), as_int(n[1])}); return;
        case begin_batching_call: gl.begin_batching(); return;
        case end_batching_call: gl.end_batching(); return;
        case push_debug_group_call: gl.push_debug_group(key.name); return;
        case pop_debug_group_call: gl.pop_debug_group(); return;
        default: return;
    }
}

template <typename vertex>
void frame_recorder::hold_vertices(int kind, vertex_list<vertex>& store, const vertex_list<vertex>& list, int first,
                                   int count, int primitive, const skin_image* image) {
    // Outside a frame the caller's list is drawn directly with its own range and nothing is
    // copied.
    if (!recording_) {
        // Only this layout can be given to draw_image_vertices, so for the other two the call must
        // not be compiled at all.
        if constexpr (std::is_same_v<vertex, vertex_t2f_v2f>) {
            if (image) {
                inner_->draw_image_vertices(*image, list, first, count, primitive);
                return;
            }
        }
        inner_->draw_vertices(list, first, count, primitive);
        return;
    }
    // Must be read before append, which moves the end of the store.
    const int at = static_cast<int>(store.count());
    // A refused range leaves neither vertices nor a key behind.
    if (!append(store, list, first, count)) return;
    // With 6 vertices already in the store, 4 taken from position 10 of a list are keyed as 6 and
    // 4. The list's own position is left out, so equal vertices from another list still make an
    // equal frame.
    held().keys.push_back({kind, {float(at), float(count), float(primitive)}, image});
}

void frame_recorder::set_color(const std::array<float, 4>& color) {
    // Noted at once because the inner painter does not get the colour until replay, while
    // get_color may be asked before.
    state_.color = color;
    hold({set_color_call, {color[0], color[1], color[2], color[3]}});
}

std::array<float, 4> frame_recorder::get_color() const { return recording_ ? state_.color : inner_->get_color(); }

bool frame_recorder::is_program_loaded(program_variant variant) const { return inner_->is_program_loaded(variant); }

// Not held, because is_program_loaded asks the inner painter and must see the result within the
// same frame.
void frame_recorder::load_program(program_variant variant) { inner_->load_program(variant); }

void frame_recorder::bind_program(program_variant variant) { hold({bind_program_call, {float(variant)}}); }

void frame_recorder::unbind_program(program_variant variant) { hold({unbind_program_call, {float(variant)}}); }

void frame_recorder::set_program_parameter(program_variant variant, int parameter, float x, float y, float z) {
    hold({program_parameter_call, {float(variant), float(parameter), x, y, z}});
}

void frame_recorder::draw_vertices(const vertex_list<vertex_v2f>& list, int first, int count, int primitive) {
    hold_vertices(plain_vertices_call, held().plain, list, first, count, primitive, nullptr);
}

void frame_recorder::draw_vertices(const vertex_list<vertex_t2f_v2f>& list, int first, int count, int primitive) {
    hold_vertices(textured_vertices_call, held().textured, list, first, count, primitive, nullptr);
}

void frame_recorder::draw_vertices(const vertex_list<vertex_c4f_v2f>& list, int first, int count, int primitive) {
    hold_vertices(coloured_vertices_call, held().coloured, list, first, count, primitive, nullptr);
}

void frame_recorder::draw_image_vertices(const skin_image& image, const vertex_list<vertex_t2f_v2f>& list, int first,
                                         int count, int primitive) {
    hold_vertices(image_vertices_call, held().textured, list, first, count, primitive, &image);
}

void frame_recorder::fill_rect(float x, float y, float width, float height) {
    hold({fill_rect_call, {x, y, width, height}});
}

void frame_recorder::draw_line(float x1, float y1, float x2, float y2) { hold({draw_line_call, {x1, y1, x2, y2}}); }

void frame_recorder::set_line_width(float width) {
    state_.line_width = width;
    hold({line_width_call, {width}});
}

float frame_recorder::get_line_width() const { return recording_ ? state_.line_width : inner_->get_line_width(); }

void frame_recorder::set_point_size(float size) { hold({point_size_call, {size}}); }

void frame_recorder::fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    hold({fill_triangle_call, {x1, y1, x2, y2, x3, y3}});
}

void frame_recorder::fill_arc(int centre_x, int centre_y, int radius, int segments, float start, float end) {
    hold({fill_arc_call, {float(centre_x), float(centre_y), float(radius), float(segments), start, end}});
}

// The matrix calls leave state_ alone, as no query here asks for the matrix.
void frame_recorder::push_matrix() { hold({push_matrix_call}); }

void frame_recorder::pop_matrix() { hold({pop_matrix_call}); }

void frame_recorder::translate(float x, float y) { hold({translate_call, {x, y}}); }

void frame_recorder::rotate(float degrees) { hold({rotate_call, {degrees}}); }

void frame_recorder::draw_image(const skin_image& image, int x, int y, int width, int height) {
    hold({draw_image_call, {float(x), float(y), float(width), float(height)}, &image});
}

void frame_recorder::draw_texture(const gl::texture& texture, int x, int y, int width, int height) {
    // Checked while drawing, so an invalid texture leaves no key to be passed on later.
    if (!texture.is_valid()) return;
    // The GL name is compared along with the address, so a texture that gets a new GL object, or
    // another one placed at the same address, makes the frame differ.
    hold({draw_texture_call, {float(x), float(y), float(width), float(height), float(texture.flipped())}, &texture,
          texture.get_gl_name()});
}

void frame_recorder::draw_texture_at(const gl::texture& texture, float x, float y, float width, float height,
                                     bool flipped) {
    if (!texture.is_valid()) return;
    // Unlike in draw_texture, the flip is the caller's choice here and pass hands it on.
    hold({draw_texture_at_call, {x, y, width, height, float(flipped)}, &texture, texture.get_gl_name()});
}

bool frame_recorder::is_texture_valid(const gl::texture* texture) const { return inner_->is_texture_valid(texture); }

bool frame_recorder::is_rectangle_texture(const gl::texture* texture) const {
    return inner_->is_rectangle_texture(texture);
}

vec2i frame_recorder::get_texture_size(const gl::texture* texture) const { return inner_->get_texture_size(texture); }

std::shared_ptr<const prepared_text> frame_recorder::prepare_text(const std::string& text,
                                                                  const font_description& font) {
    std::shared_ptr<const prepared_text> prepared = inner_->prepare_text(text, font);
    if (!prepared) return nullptr;
    // Preparing the same string again takes a new number, so a frame that draws the new
    // preparation counts as changed. The numbers start at 1, which leaves 0 for texts not prepared
    // here.
    return std::make_shared<held_text>(std::move(prepared), next_text_serial_++);
}

void frame_recorder::draw_text(const prepared_text& text, float x, float y) {
    // A text prepared before the recorder came, by the painter behind it, is drawn as it is; its
    // frame cannot be told from another.
    const auto* ours = dynamic_cast<const held_text*>(&text);
    // The inner painter must get the text it made itself, not the wrapper.
    const prepared_text& drawn = ours ? ours->inner() : text;
    if (!recording_) {
        inner_->draw_text(drawn, x, y);
        return;
    }
    // Works because prepare_text creates every held_text with make_shared. The key points at the
    // inner text, which lives as long as its wrapper is in this list.
    if (ours) held().texts.push_back(ours->shared_from_this());
    else held().unsure = true;
    // The text program is entered around the holding, not around the later drawing, which is why
    // replay takes the switch out.
    gl::font_manager::instance().in_text_program(
        [&] { hold({draw_text_call, {x, y}, &drawn, ours ? ours->serial() : 0}); });
}

void frame_recorder::prepare_font(const font_description& font) { inner_->prepare_font(font); }

scissor_state frame_recorder::get_scissor() const { return recording_ ? state_.scissor : inner_->get_scissor(); }

void frame_recorder::set_scissor(const scissor_state& state) {
    state_.scissor = state;
    // The enabled flag is stored as 0 or 1 and read back in pass with a test against 0.
    hold({set_scissor_call,
          {float(state.x), float(state.y), float(state.width), float(state.height), float(state.enabled)}});
}

void frame_recorder::push_projection(const projection& view) {
    // The scale goes into the key's double, past three unused members: among the floats, 1.1 would
    // come back as about 1.10000002.
    hold({push_projection_call,
          {float(view.width), float(view.height), float(view.offset.x), float(view.offset.y)},
          nullptr,
          0,
          {},
          view.scale});
}

void frame_recorder::pop_projection() { hold({pop_projection_call}); }

bool frame_recorder::is_enabled(capability which) const {
    // Outside a frame the inner painter is asked, since state_ is only filled anew by begin_frame.
    return recording_ ? state_.enabled[static_cast<size_t>(which)] : inner_->is_enabled(which);
}

void frame_recorder::set_enabled(capability which, bool enabled) {
    state_.enabled[static_cast<size_t>(which)] = enabled;
    hold({set_enabled_call, {float(which), float(enabled)}});
}

std::array<int, 2> frame_recorder::get_blend_function() const {
    return recording_ ? state_.blend : inner_->get_blend_function();
}

void frame_recorder::set_blend_function(const std::array<int, 2>& factors) {
    // Keeps get_blend_function right within the frame, so code that saves and restores the factors
    // works before replay.
    state_.blend = factors;
    hold({blend_function_call, {float(factors[0]), float(factors[1])}});
}

bool frame_recorder::save_offscreen_png(const std::string& path, int width, int height,
                                        const std::function<void()>& draw) {
    // What is drawn at once leaves no keys, so comparing this frame by its keys would prove
    // nothing.
    if (recording_) held().unsure = true;
    // Calls that draw makes through this recorder must reach the inner painter while the offscreen
    // picture is being made, not end up in the held frame. The old value is put back afterwards,
    // so a save outside a frame does not start recording.
    const bool was_recording = std::exchange(recording_, false);
    const bool saved = inner_->save_offscreen_png(path, width, height, draw);
    recording_ = was_recording;
    return saved;
}

// Held in its place among the drawing calls, so that replay encloses the same calls in the batch.
void frame_recorder::begin_batching() { hold({begin_batching_call}); }

void frame_recorder::end_batching() { hold({end_batching_call}); }

void frame_recorder::flush_deferred_deletions() { inner_->flush_deferred_deletions(); }

// The name is copied into the key, so the caller's string may go before replay; a different name
// also makes the frame differ.
void frame_recorder::push_debug_group(const std::string& name) { hold({push_debug_group_call, {}, nullptr, 0, name}); }

void frame_recorder::pop_debug_group() { hold({pop_debug_group_call}); }

}  // namespace kelm::velg
