#pragma once
// toggle: an item with an on/off value, drawn in one of four coloured looks (frame, box, flat,
// rounded) chosen by its skin type and its style, or as a skin image. A toggle keeps the size it
// is given. Subclasses may fill a look of their own first (list rows).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kelm/bit_field.h"
#include "kelm/gl/ui/velg/item.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

class pop_up_widget;

// Looks a toggle can be given over the one its skin type chooses.
inline constexpr int toggle_style_by_skin = 0;
inline constexpr int toggle_style_frame = 1;
inline constexpr int toggle_style_rounded = 2;
inline constexpr int toggle_style_rounded_mirrored = 3;

class toggle : public item {
public:
    toggle(const std::string& label, int id, bool value);
    ~toggle() override;

    int get_type() const override { return type_id::toggle; }

    bool get_value() const { return value_; }
    void set_value(bool value) { value_ = value; }
    // Flips the value and answers the new one.
    virtual bool click();
    // Kind 12 with the value, with undo and redo copies when bit 0 of the undo flags is set.
    void send_value_event();
    // Left button only: flips on the press with action-on-mouse-down, else on a release over the
    // toggle; a press on the side area sends kind 0 on a release inside it.
    bool mouse_event(const mouse_info& info) override;
    void mouse_in(vec2i point) override;
    void mouse_out() override;
    int get_style() const { return style_; }
    void set_style(int style) { style_ = style; }
    bool get_frame_inset() const { return frame_inset_; }
    void set_frame_inset(bool inset) { frame_inset_ = inset; }

    const vertex_list<vertex_c4f_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // A look of the subclass's own, filled in place of the toggle's looks: true when it filled.
    virtual bool fill_custom_vertices(vec2i position, float alpha);

    // The pointer is on the toggle, or it is pressed while focused.
    bool has_overlay() const { return hovered_ || (pressed_ && focused_); }
    // 0.25 for the hover and 0.25 for a focused press, times the alpha.
    float overlay_alpha(float alpha) const;
    // The first or the second item colour, by the value, with its alpha faded.
    std::array<float, 4> item_color(float alpha) const;
    // The alpha of the white quad over a flat look or a list row: 0.6 x alpha under a drag,
    // else the overlay alpha; none when neither a drag, the pointer nor a focused press is on it.
    std::optional<float> highlight_alpha(float alpha) const;

    bool value_;
    bool action_on_mouse_down_ = false;
    bool editable_ = false;
    bool label_editor_open_ = false;
    std::unique_ptr<pop_up_widget> label_editor_w_;
    std::shared_ptr<gl::texture> image_;
    double image_factor_ = 1.0;
    bool side_area_ = false;
    int side_area_skin_type_ = 0;
    int side_area_width_ = 0;
    int side_area_height_ = 0;
    bool side_area_hovered_ = false;
    bool side_area_over_ = false;
    bool side_area_armed_ = false;
    vertex_list<vertex_c4f_v2f> vertices_;
    bit_field<uint32_t> undo_flags_;
    int style_ = toggle_style_by_skin;
    bool frame_inset_ = true;
    bool show_skin_image_ = false;

    // The side area's zone at a local point.
    bool is_in_side_area(vec2i local) const;
    // A press or double-click: clears the press state, then arms the side area when it was hit.
    bool arm_side_area(vec2i local);

private:
    void fill_frame_vertices(vertex_c4f_v2f* vertices, vec2i position, float alpha) const;
    void fill_box_vertices(vertex_c4f_v2f* vertices, vec2i position, float alpha) const;
    void fill_flat_vertices(vertex_c4f_v2f* vertices, vec2i position, float alpha) const;
    void fill_rounded_vertices(vertex_c4f_v2f* vertices, vec2i position, float alpha);
    // The state colour of skin types 16, 18 and 108, if the toggle has one of them.
    std::optional<rgba> state_color() const;
};

}  // namespace kelm::velg
