#pragma once
// The painter the GUI draws its frames through, in front of the GL painter. Outside a frame it
// passes every call on at once. Between begin_frame and end_frame it holds the frame's drawing
// (with copies of the vertices drawn), answers the state queries from what it holds, and passes
// on at once only what draws nothing (programs built, texts prepared, queries of textures, GL
// objects freed). end_frame tells whether the frame differs from the last one passed on; replay
// passes it on in order. A frame the same as the last one drawn, over textures whose texels have
// not changed since, need not reach GL: the window still shows it.
// Texts go through the toolkit's text program at the place they are held, as the GL painter
// switches to it when it draws them. GUI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/painter.h"

namespace kelm::velg {

class frame_recorder : public painter {
public:
    explicit frame_recorder(std::shared_ptr<painter> inner);
    frame_recorder(const frame_recorder&) = delete;
    frame_recorder& operator=(const frame_recorder&) = delete;

    void begin_frame();
    // True when the frame held differs from the last one replayed, or none was.
    bool end_frame();
    // Passes the frame held on to the inner painter; later frames are compared with it.
    void replay();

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
    float get_line_width() const override;
    void set_point_size(float size) override;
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

    // Drawn at once, also inside a frame, which then counts as changed.
    bool save_offscreen_png(const std::string& path, int width, int height,
                            const std::function<void()>& draw) override;
    void begin_batching() override;
    void end_batching() override;
    void flush_deferred_deletions() override;
    void push_debug_group(const std::string& name) override;
    void pop_debug_group() override;

private:
    // The state the queries answer.
    struct painter_state {
        std::array<float, 4> color{};
        float line_width = 1;
        scissor_state scissor;
        std::array<bool, capability_count> enabled{};
        std::array<int, 2> blend{};
        bool operator==(const painter_state&) const = default;
    };

    // A held call: its kind, numbers and the objects it draws, all that passing it on takes and
    // all that makes it the same as another. Pointers are only compared: those of an earlier
    // frame may be gone. Held as plain records, so that a frame allocates nothing once the
    // frames before it have grown the stores.
    struct call_key {
        call_key(int kind, std::array<float, 6> numbers = {}, const void* object = nullptr, uint64_t serial = 0,
                 std::string name = {}, double wide = 0)
            : kind(kind), numbers(numbers), wide(wide), object(object), serial(serial), name(std::move(name)) {}
        int kind = 0;
        std::array<float, 6> numbers{};
        double wide = 0;  // a projection's scale
        const void* object = nullptr;
        uint64_t serial = 0;  // a text's preparation, a texture's GL name
        std::string name;
        bool operator==(const call_key&) const = default;
    };

    struct held_frame {
        painter_state start;
        uint64_t texel_changes = 0;
        bool unsure = false;  // drew at once in the middle: never the same as another
        std::vector<call_key> keys;
        vertex_list<vertex_v2f> plain;
        vertex_list<vertex_t2f_v2f> textured;
        vertex_list<vertex_c4f_v2f> coloured;
        // The texts drawn keep their glyphs while the frame is held, whatever their items do.
        std::vector<std::shared_ptr<const prepared_text>> texts;

        void clear();
        bool same_as(const held_frame& other) const;
    };

    // Holds the call inside a frame, else passes it on at once.
    void hold(call_key key);
    // Passes a held call on; vertex calls draw from the frame's stores.
    static void pass(painter& gl, const call_key& key, held_frame& frame);
    held_frame& held() { return frames_[current_]; }
    // A range of vertices, copied into the frame's store of its layout, or passed on at once
    // outside a frame.
    template <typename vertex>
    void hold_vertices(int kind, vertex_list<vertex>& store, const vertex_list<vertex>& list, int first, int count,
                       int primitive, const skin_image* image);

    std::shared_ptr<painter> inner_;
    bool recording_ = false;
    painter_state state_;
    held_frame frames_[2];
    int current_ = 0;
    int last_replayed_ = -1;
    uint64_t next_text_serial_ = 1;
};

}  // namespace kelm::velg
