/*
 * Appends an entry to one public list for drawing and state-changing calls, and answers queries
 * from plain members. Setters of colour, line width, scissor, capabilities and blend factors store
 * the value as well as recording it, so code that reads a state, changes it and puts it back finds
 * what it set. Most queries leave no entry. Tests set the answers about programs and textures
 * beforehand, run the drawing, then search the list by name. Emptying the list between two draws
 * leaves the stored state as it was.
 */
#pragma once
// A painter that draws nothing and records every call in order, with its numbers: what an item
// drew, read by tests without a display. Vertex draws keep a copy of the floats of their range
// (u, v, x, y / x, y / r, g, b, a, x, y per vertex). Prepared texts name their text and font
// size; drawing one records its text among the names ("draw_text hello").

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/painter.h"

namespace kelm::velg::test {

// The texture program as the painter records it in a call's numbers.
inline constexpr float texture_2d = float(program_variant::texture_2d);

// A prepared text that remembers what it was made of.
struct recorded_text : prepared_text {
    // Both arguments are taken by value and moved in, so the record stays valid whatever becomes
    // of the caller's strings.
    recorded_text(std::string text, font_description font) : text(std::move(text)), font(std::move(font)) {}
    std::string text;
    font_description font;
};

// The numbers follow the order of the call's arguments, with integers and flags turned into
// floats. The vertices are empty for calls that draw no vertex range.
struct painter_call {
    std::string name;
    std::vector<float> numbers;
    std::vector<float> vertices;
    // The skin image drawn, for the calls that draw one.
    const skin_image* image = nullptr;
};

class recording_painter : public painter {
public:
    // Grows until a test clears it, so checks after a second draw need a clear in between.
    std::vector<painter_call> calls;
    bool programs_loaded = true;
    // What load_program leaves: both variants loaded, or (a failed compile) neither.
    bool loads_succeed = true;
    // The one texture that counts as a rectangle texture.
    const gl::texture* rectangle_texture = nullptr;
    // The sizes get_texture_size answers, by texture.
    std::map<const gl::texture*, vec2i> texture_sizes;

    // The calls of one name, in order.
    std::vector<painter_call> named(const std::string& name) const {
        // Returns copies, which stay valid when the list is cleared or grows.
        std::vector<painter_call> found;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                     [&](const painter_call& call) { return call.name == name; });
        return found;
    }

    // Stores the colour too, for get_color; the entry keeps the colour of this moment even after
    // later changes.
    void set_color(const std::array<float, 4>& color) override {
        color_ = color;
        record("set_color", {color[0], color[1], color[2], color[3]});
    }
    std::array<float, 4> get_color() const override { return color_; }
    // One flag answers for both variants.
    bool is_program_loaded(program_variant) const override { return programs_loaded; }
    // The attempt is recorded even when it is set to fail, so a test can count retries. Success
    // and failure alike overwrite programs_loaded.
    void load_program(program_variant variant) override {
        programs_loaded = loads_succeed;
        record("load_program", {float(variant)});
    }
    void bind_program(program_variant variant) override { record("bind_program", {float(variant)}); }
    void unbind_program(program_variant variant) override { record("unbind_program", {float(variant)}); }
    void set_program_parameter(program_variant variant, int parameter, float x, float y, float z) override {
        record("set_program_parameter", {float(variant), float(parameter), x, y, z});
    }
    // The three overloads record different names, which is how a test tells the vertex formats
    // apart.
    void draw_vertices(const vertex_list<vertex_v2f>& list, int first, int count, int primitive) override {
        record_vertices("draw_vertices_v2f", list, first, count, primitive);
    }
    void draw_vertices(const vertex_list<vertex_t2f_v2f>& list, int first, int count, int primitive) override {
        record_vertices("draw_vertices_t2f_v2f", list, first, count, primitive);
    }
    void draw_vertices(const vertex_list<vertex_c4f_v2f>& list, int first, int count, int primitive) override {
        record_vertices("draw_vertices_c4f_v2f", list, first, count, primitive);
    }
    void fill_rect(float x, float y, float width, float height) override { record("fill_rect", {x, y, width, height}); }
    void draw_line(float x1, float y1, float x2, float y2) override { record("draw_line", {x1, y1, x2, y2}); }
    void set_line_width(float width) override {
        line_width_ = width;
        record("set_line_width", {width});
    }
    float get_line_width() const override { return line_width_; }
    void set_point_size(float size) override { record("set_point_size", {size}); }
    void fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3) override {
        record("fill_triangle", {x1, y1, x2, y2, x3, y3});
    }
    void fill_arc(int centre_x, int centre_y, int radius, int segments, float start, float end) override {
        record("fill_arc", {float(centre_x), float(centre_y), float(radius), float(segments), start, end});
    }
    // Matrix calls are noted but not applied: after translate(5, 0) a rectangle at x = 1 is still
    // recorded at 1.
    void push_matrix() override { record("push_matrix", {}); }
    void pop_matrix() override { record("pop_matrix", {}); }
    void translate(float x, float y) override { record("translate", {x, y}); }
    void rotate(float degrees) override { record("rotate", {degrees}); }
    void draw_image(const skin_image& image, int x, int y, int width, int height) override {
        record("draw_image", {float(x), float(y), float(width), float(height)});
        // record has just appended the entry, so back() is this call. The address alone is kept,
        // so the image must outlive any use of it by a test.
        calls.back().image = &image;
    }
    void draw_texture(const gl::texture&, int x, int y, int width, int height) override {
        record("draw_texture", {float(x), float(y), float(width), float(height)});
    }
    void draw_texture_at(const gl::texture&, float x, float y, float width, float height, bool flipped) override {
        record("draw_texture_at", {x, y, width, height, float(flipped)});
    }
    bool is_texture_valid(const gl::texture* texture) const override { return texture != nullptr; }
    bool is_rectangle_texture(const gl::texture* texture) const override {
        // Null is ruled out first, as it would otherwise equal the default rectangle_texture.
        return texture && texture == rectangle_texture;
    }
    vec2i get_texture_size(const gl::texture* texture) const override {
        const auto found = texture_sizes.find(texture);
        // A texture without an entry gets a value-initialised size instead of being added to the
        // map.
        return found == texture_sizes.end() ? vec2i{} : found->second;
    }
    void draw_image_vertices(const skin_image& image, const vertex_list<vertex_t2f_v2f>& list, int first, int count,
                             int primitive) override {
        record_vertices("draw_image_vertices", list, first, count, primitive);
        calls.back().image = &image;
    }
    std::shared_ptr<const prepared_text> prepare_text(const std::string& text, const font_description& font) override {
        // Recorded before the test for empty text, so a request for an empty text still appears in
        // the list although its result is null.
        calls.push_back({"prepare_text " + text, {float(font.size), font.scale}, {}});
        if (text.empty()) return nullptr;
        return std::make_shared<recorded_text>(text, font);
    }
    void draw_text(const prepared_text& text, float x, float y) override {
        // The cast is unchecked: the text must come from this painter's prepare_text. A null
        // result from there cannot be passed on by dereferencing it.
        const auto& recorded = static_cast<const recorded_text&>(text);
        calls.push_back({"draw_text " + recorded.text, {x, y, float(recorded.font.size)}, {}});
    }
    void prepare_font(const font_description& font) override {
        calls.push_back({"prepare_font " + font.family, {float(font.size), font.scale, float(font.sdf)}, {}});
    }
    scissor_state get_scissor() const override { return scissor_; }
    // The whole state is replaced, the enabled flag included, and the flag is recorded last as 0
    // or 1.
    void set_scissor(const scissor_state& state) override {
        scissor_ = state;
        record("set_scissor", {float(state.x), float(state.y), float(state.width), float(state.height),
                               float(state.enabled)});
    }
    void push_projection(const projection& view) override {
        record("push_projection", {float(view.width), float(view.height), float(view.scale), float(view.offset.x),
                                   float(view.offset.y)});
    }
    void pop_projection() override { record("pop_projection", {}); }
    // The capability is used as an index without a check, so its value must be below
    // capability_count.
    bool is_enabled(capability which) const override { return enabled_[static_cast<size_t>(which)]; }
    void set_enabled(capability which, bool enabled) override {
        enabled_[static_cast<size_t>(which)] = enabled;
        record("set_enabled", {float(which), float(enabled)});
    }
    std::array<int, 2> get_blend_function() const override { return blend_; }
    void set_blend_function(const std::array<int, 2>& factors) override {
        blend_ = factors;
        record("set_blend_function", {float(factors[0]), float(factors[1])});
    }
    // Records the path among the names, then the drawing, then "end_offscreen".
    bool save_offscreen_png(const std::string& path, int width, int height,
                            const std::function<void()>& draw) override {
        calls.push_back({"save_offscreen_png " + path, {float(width), float(height)}, {}});
        // The drawing runs at once, so its calls stand between the path's entry and
        // "end_offscreen". No file is written and success is reported regardless.
        draw();
        record("end_offscreen", {});
        return true;
    }
    void flush_deferred_deletions() override { record("flush_deferred_deletions", {}); }
    void push_debug_group(const std::string& name) override { calls.push_back({"push_debug_group " + name, {}, {}}); }
    void pop_debug_group() override { record("pop_debug_group", {}); }

private:
    void record(const std::string& name, std::vector<float> numbers) { calls.push_back({name, std::move(numbers), {}}); }

    // Copies the range out of the list, which may change or go away later. The copy starts at
    // `first`, so its float 0 belongs to the first vertex drawn: four vertices of six floats give
    // 24. The vertex type must consist of floats without padding, and the range must lie within
    // the list.
    template <typename vertex>
    void record_vertices(const std::string& name, const vertex_list<vertex>& list, int first, int count, int primitive) {
        painter_call call{name, {float(first), float(count), float(primitive)}, {}};
        const float* floats = reinterpret_cast<const float*>(list.data() + first);
        call.vertices.assign(floats, floats + static_cast<size_t>(count) * sizeof(vertex) / sizeof(float));
        calls.push_back(std::move(call));
    }

    // The state starts with opaque white, a line width of 1 and the capabilities off.
    std::array<float, 4> color_{1, 1, 1, 1};
    float line_width_ = 1;
    scissor_state scissor_;
    std::array<bool, capability_count> enabled_{};
    std::array<int, 2> blend_{1, 0};
};

}  // namespace kelm::velg::test
