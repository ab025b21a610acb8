#pragma once
// button: an item that runs an action when clicked (after a confirmation box when it asks for
// one), drawn as a skin image stretched between two ten-pixel caps (skin type 1), a clip frame
// (15), a flat quad (46) or its skin image (any other type).
// sub_list_button: the fold arrow of a list row, drawn by its own rule from its folded flag.

#include <memory>
#include <string>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

class button : public item {
public:
    button(const std::string& label, int id);

    int get_type() const override { return type_id::button; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;
    // Left button only: clicks on the press with action-on-mouse-down, else on a release over
    // the button.
    bool mouse_event(const mouse_info& info) override;
    // The button's action event (kind 0), at once or, for a button that asks for confirmation,
    // once "OK" is chosen in a modal "Confirmation Box" opened where the button was pressed.
    virtual void click();
    void set_action_on_mouse_down(bool on_press) { action_on_mouse_down_ = on_press; }
    // While held down, the button sends its action event in every drawn frame.
    void set_send_event_on_button_hold(bool on_hold) { send_event_on_button_hold_ = on_hold; }

    // The skin image of the type (state 1) drawn at the right end of an item at `position` of
    // `size`, `inset` pixels from its right edge and centred across: what status frames show.
    static void draw_status_image(int skin_type, vec2i position, vec2i size, int inset, float alpha);

    const vertex_list<vertex_t2f_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    void on_draw(vec2i position, float alpha) override;

    bool action_on_mouse_down_ = false;
    bool send_event_on_button_hold_ = false;
    vec2i click_point_;
    vertex_list<vertex_t2f_v2f> vertices_;
    std::shared_ptr<gl::texture> image_;

private:
    // The skin type drawn as two caps and a stretched middle.
    static constexpr int skin_three_slice = 1;

    // The skin image between two caps, flipped vertically while pressed.
    void fill_three_slice(vertex_t2f_v2f* vertices, vec2i position) const;
    // The looks by skin type.
    void draw_three_slice(float alpha);
    void draw_clip(float alpha);
    void draw_flat(float alpha);
    void draw_image_look(vec2i position, float alpha);
    // The event of a click.
    event make_click_event() const;
};

class sub_list_button : public button {
public:
    sub_list_button();

    int get_row_index() const { return row_index_; }
    void set_row_index(int row_index) { row_index_ = row_index; }
    // Kind 0 with the row index as id and the folded flag.
    void click() override;

    bool is_folded() const { return folded_; }
    // The list's layout copies its list item's flag here.
    void set_folded(bool folded) { folded_ = folded; }

protected:
    // Drawn without vertices.
    void init_vertex_arrays() override {}
    void fill_vertex_arrays(vec2i position, float alpha) override { item::fill_vertex_arrays(position, alpha); }
    // Two right-angled triangles about the centre, pointing down and right, or right when folded:
    // a black one and a smaller coloured one inside it.
    void on_draw(vec2i position, float alpha) override;

private:
    // One triangle of half-legs (w / divisor, h / divisor) about the centre.
    void draw_triangle(vec2i position, int divisor) const;

    int row_index_ = 0;
    bool folded_ = false;
};

// Where a button or a combo puts its caption's baseline start by its alignment, inside an item of
// `size`: centred, 4 pixels from the start or 4 from the end.
vec2i button_label_offset(vec2i alignment, vec2i size, vec2i label_size, int font_height);

}  // namespace kelm::velg
