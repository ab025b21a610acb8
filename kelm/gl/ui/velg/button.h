#pragma once
// button: an item that runs an action when clicked, drawn as a skin image stretched between two
// ten-pixel caps (skin type 1), a plain quad (46) or a frame (any other type).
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
    // Left button only: clicks on the press with action-on-mouse-down, else on a release over
    // the button.
    bool mouse_event(const mouse_info& info) override;
    // The button's action event (kind 0).
    virtual void click();

    const vertex_list<vertex_t2f_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;

    bool action_on_mouse_down_ = false;
    bool send_event_on_button_hold_ = false;
    vec2i click_point_;
    vertex_list<vertex_t2f_v2f> vertices_;
    std::shared_ptr<gl::texture> image_;

private:
    // The skin image between two caps, flipped vertically while pressed.
    void fill_three_slice(vertex_t2f_v2f* vertices, vec2i position) const;
};

class sub_list_button : public button {
public:
    sub_list_button();

    bool is_folded() const { return folded_; }
    // The list's layout copies its list item's flag here.
    void set_folded(bool folded) { folded_ = folded; }

protected:
    // Drawn without vertices.
    void init_vertex_arrays() override {}
    void fill_vertex_arrays(vec2i position, float alpha) override { item::fill_vertex_arrays(position, alpha); }

private:
    bool folded_ = false;
};

}  // namespace kelm::velg
