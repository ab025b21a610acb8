#include "kelm/gl/ui/velg/painter.h"

namespace kelm::velg {
namespace {

// Draws nothing and answers as a context with nothing bound would.
class null_painter : public painter {
public:
    void set_color(const std::array<float, 4>& color) override { color_ = color; }
    std::array<float, 4> get_color() const override { return color_; }
    // Stays false even after load_program, which compiles nothing here.
    bool is_program_loaded(program_variant) const override { return false; }
    void load_program(program_variant) override {}
    void bind_program(program_variant) override {}
    void unbind_program(program_variant) override {}
    void set_program_parameter(program_variant, int, float, float, float) override {}
    void draw_vertices(const vertex_list<vertex_v2f>&, int, int, int) override {}
    void draw_vertices(const vertex_list<vertex_t2f_v2f>&, int, int, int) override {}
    void draw_vertices(const vertex_list<vertex_c4f_v2f>&, int, int, int) override {}
    void fill_rect(float, float, float, float) override {}
    void draw_line(float, float, float, float) override {}
    void set_line_width(float width) override { line_width_ = width; }
    void set_point_size(float) override {}
    float get_line_width() const override { return line_width_; }
    void fill_triangle(float, float, float, float, float, float) override {}
    void fill_arc(int, int, int, int, float, float) override {}
    void push_matrix() override {}
    void pop_matrix() override {}
    void translate(float, float) override {}
    void rotate(float) override {}
    void draw_image(const skin_image&, int, int, int, int) override {}
    void draw_texture(const gl::texture&, int, int, int, int) override {}
    void draw_texture_at(const gl::texture&, float, float, float, float, bool) override {}
    bool is_texture_valid(const gl::texture*) const override { return false; }
    bool is_rectangle_texture(const gl::texture*) const override { return false; }
    // Zero by zero for every texture, so a caller that divides by the size has to check it first.
    vec2i get_texture_size(const gl::texture*) const override { return {}; }
    void draw_image_vertices(const skin_image&, const vertex_list<vertex_t2f_v2f>&, int, int, int) override {}
    std::shared_ptr<const prepared_text> prepare_text(const std::string&, const font_description&) override {
        // Callers must test for null before draw_text, which takes the text by reference.
        return nullptr;
    }
    void draw_text(const prepared_text&, float, float) override {}
    scissor_state get_scissor() const override { return scissor_; }
    void set_scissor(const scissor_state& state) override { scissor_ = state; }
    void push_projection(const projection&) override {}
    void pop_projection() override {}
    // Switches are not remembered: this is false even right after set_enabled with true.
    bool is_enabled(capability) const override { return false; }
    void set_enabled(capability, bool) override {}
    // GL's initial factors, GL_ONE and GL_ZERO, whatever set_blend_function was given.
    std::array<int, 2> get_blend_function() const override { return {1, 0}; }
    void set_blend_function(const std::array<int, 2>&) override {}
    // Reports failure without running the draw callback.
    bool save_offscreen_png(const std::string&, int, int, const std::function<void()>&) override { return false; }
    void flush_deferred_deletions() override {}
    void push_debug_group(const std::string&) override {}
    void pop_debug_group() override {}

private:
    std::array<float, 4> color_{1, 1, 1, 1};
    float line_width_ = 1;
    scissor_state scissor_;
};

std::shared_ptr<painter>& installed_painter() {
    // Built on the first call, so a painter exists even for code that runs during static
    // initialisation.
    static std::shared_ptr<painter> current = std::make_shared<null_painter>();
    return current;
}

}  // namespace

painter& get_painter() {
    return *installed_painter();
}

// The slot gives up its share of the previous painter, which is destroyed if nobody else holds
// one; a reference kept from get_painter may then dangle. A swap between a push and its pop would
// send the pop to the new painter.
void set_painter(std::shared_ptr<painter> installed) {
    installed_painter() = installed ? std::move(installed) : std::make_shared<null_painter>();
}

}  // namespace kelm::velg
