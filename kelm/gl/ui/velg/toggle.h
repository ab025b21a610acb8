#pragma once
// toggle: an item with an on/off value, drawn in one of four coloured looks (frame, box, flat,
// rounded) chosen by its skin type and its style, or as a skin image, with its caption, an image
// at its left end and an inline button at its right end. A toggle keeps the size it is given
// until automatic size makes it as wide as its caption needs; an editable one takes a new
// caption in an in-place editor. Subclasses may fill and draw a look of their own first (list
// rows).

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
    // Everything but an open label editor: the copy has none.
    toggle(const toggle& other);
    ~toggle() override;

    int get_type() const override { return type_id::toggle; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    bool get_value() const { return value_; }
    // From code: no event.
    void set_value(bool value) { value_ = value; }
    // Flips the value and answers the new one; sends nothing.
    virtual bool click();
    // Kind 12 with the value, with undo and redo copies when bit 0 of the undo flags is set.
    virtual void send_value_event();
    // Kind 7 with the caption and the caption from before the edit, with undo and redo copies
    // when bit 1 of the undo flags is set.
    virtual void send_label_event();
    // Bit 0: value events carry undo and redo copies; bit 1: label events do.
    void set_undo_flag(int bit, bool on) { undo_flags_.set_bit_value(bit, on); }
    // Kind 12 addressed to the toggle sets the value from the event's flag, kind 7 the caption.
    void process_event(const event& e) override;
    // The skin types of the coloured looks draw without an image; any other type takes the size
    // of its image.
    void set_skin_type(int skin_type);
    // Fits the caption into the room left by the image and the margins.
    void update_display() override;

    bool is_editable() const { return editable_; }
    void set_editable(bool editable) { editable_ = editable; }
    // The caption in an editable label over the toggle, when the toggle is editable and no
    // editor is open.
    void open_label_editor();
    bool is_label_editor_open() const { return label_editor_.open; }
    pop_up_widget* get_label_editor() const { return label_editor_.pop_up.get(); }
    // The editor's events: kind 7 takes its text as the caption and sends the label event, kind 23
    // drops the edit; both close it.
    void close_pop_up_on_event(event& e);
    // F2 without a modifier opens the label editor of an editable toggle; the key goes on.
    bool key_event(int virtual_key, int& key_state) override;
    // Left button only: flips on the press with action-on-mouse-down, else on a release over the
    // toggle; a press on the side area sends kind 0 on a release inside it.
    bool mouse_event(const mouse_info& info) override;
    void mouse_in(vec2i point) override;
    void mouse_out() override;
    int get_style() const { return style_; }
    void set_style(int style) { style_ = style; }
    bool get_frame_inset() const { return frame_inset_; }
    // A skin image at the right end, as large as the element's free image, that works as an
    // inline button; kind 0 takes it away. The kind is kept as given.
    void set_skin_icon(int kind, int skin_element);
    bool has_skin_icon() const { return skin_icon_kind_ != 0; }
    int get_skin_icon_kind() const { return skin_icon_kind_; }
    int get_skin_icon_element() const { return side_area_skin_type_; }
    void set_frame_inset(bool inset) { frame_inset_ = inset; }

    const vertex_list<vertex_c4f_v2f>& get_vertices() const { return vertices_; }

protected:
    // The caption's room, with the image's and the inline button's; the height is kept.
    void compute_size() override;
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // A look of the subclass's own, filled in place of the toggle's looks: true when it filled.
    virtual bool fill_custom_vertices(vec2i position, float alpha);
    // Look, caption, status image, image and side-area image, each over the last.
    void on_draw(vec2i position, float alpha) override;
    // A look of the subclass's own, drawn in place of the toggle's looks: true when it drew.
    virtual bool draw_custom(vec2i position, float alpha);
    // The half disc and bar.
    void draw_rounded(vec2i position, float alpha);
    // The skin image of the type (selected while on) centred over the look.
    void draw_skin_image(vec2i position, float alpha);
    // The white quad over the look: strip `first`.
    void draw_overlay(int first) const;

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
    // The in-place label editor while it is open; a copy of the toggle starts without one.
    struct label_editor_state {
        label_editor_state();
        label_editor_state(const label_editor_state&);
        label_editor_state& operator=(const label_editor_state&) = delete;
        ~label_editor_state();
        bool open = false;
        std::unique_ptr<pop_up_widget> pop_up;
    };
    label_editor_state label_editor_;
    std::shared_ptr<gl::texture> image_;
    double image_factor_ = 1.0;
    // 0: no skin icon.
    int skin_icon_kind_ = 0;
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

    // The skin type whose look is an underline alone.
    static constexpr int skin_underlined = 123;

    // The looks: by skin type first, then by style; the skin image for any other type.
    enum class look { frame, box, flat, selection, rounded, rounded_mirrored, skin_image };
    look choose_look() const;
    // The state skin types show their image at the right end.
    bool has_status_image() const;

    // The image of the toggle's value, tinted for own or automatic colours.
    void draw_skin_image_look(vec2i position, float alpha);

    // The side area's zone at a local point.
    bool is_in_side_area(vec2i local) const;
    // A press or double-click: clears the press state, then arms the side area when it was hit.
    bool arm_side_area(vec2i local);

private:
    void draw_look(vec2i position, float alpha);
    void draw_frame_look(vec2i position, float alpha);
    void draw_box_look(float alpha);
    void draw_flat_look(float alpha);
    void draw_selection_look(float alpha);
    void draw_mirrored_rounded(vec2i position, float alpha);
    void draw_rounded_from(vec2i position, float alpha, const vertex_list<vertex_c4f_v2f>& vertices);
    void draw_caption(vec2i position, float alpha);
    void draw_image(vec2i position, float alpha) const;
    void draw_side_area_image(vec2i position, float alpha) const;
    // The colour step of a look's fill: own colours by value, else the base colour at
    // `on_intensity` while on and white at `off_intensity` while off.
    void apply_value_colour(float alpha, float on_intensity, float off_intensity) const;

    void fill_frame_vertices(vertex_c4f_v2f* vertices, vec2i position, float alpha) const;
    void fill_box_vertices(vertex_c4f_v2f* vertices, vec2i position, float alpha) const;
    void fill_flat_vertices(vertex_c4f_v2f* vertices, vec2i position, float alpha) const;
    void fill_rounded_vertices(vertex_c4f_v2f* vertices, vec2i position, float alpha);
    // The state colour of skin types 16, 18 and 108, if the toggle has one of them.
    std::optional<rgba> state_color() const;
};

}  // namespace kelm::velg
