#pragma once
// list_item: the entry of one row of a list: a toggle whose value is the row's selection, drawn
// as a row coloured by its index, and known to the application by its custom id (its item id
// stays invalid_id).

#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/toggle.h"

namespace kelm::velg {

class list_item : public toggle {
public:
    list_item(const std::string& label, int custom_id);

    int get_type() const override { return type_id::list_item; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    int get_custom_id() const { return custom_id_; }
    int get_row_index() const { return row_index_; }
    void set_row_index(int row_index) { row_index_ = row_index; }
    int get_depth() const { return depth_; }
    void set_depth(int depth) { depth_ = depth; }
    bool is_folded() const { return folded_; }
    void set_folded(bool folded) { folded_ = folded; }
    // Shows the fold arrow even without children (rows filled when unfolded).
    bool is_expandable() const { return expandable_; }
    void set_expandable(bool expandable) { expandable_ = expandable; }
    bool is_draggable() const { return draggable_; }
    void set_draggable(bool draggable) { draggable_ = draggable; }
    // Texts shown in columns right of the label; set before the item is inserted.
    const std::vector<std::string>& get_extra_texts() const { return extra_texts_; }
    void set_extra_texts(std::vector<std::string> texts) { extra_texts_ = std::move(texts); }
    int get_extra_text_skin_type() const { return extra_text_skin_type_; }
    // The image at the row's left end, drawn at `ratio` (kept within 0 .. 1) of the row's height.
    void set_icon(std::shared_ptr<gl::texture> texture, double ratio);
    const std::shared_ptr<gl::texture>& get_icon() const { return image_; }
    double get_icon_ratio() const { return image_factor_; }
    // The press went down on the side area: the list leaves the selection alone.
    bool is_side_area_armed() const { return side_area_armed_; }
    // The list selects its rows: a click of the item itself changes nothing.
    bool click() override { return value_; }
    // Kind 12 and kind 7 with the row index as id and the custom id as caller id.
    void send_value_event() override;
    void send_label_event() override;
    // Only the side area: the list it forwards to decides the selection.
    bool mouse_event(const mouse_info& info) override;
    // The automatic row colour: selected red, else the grey of the row index's parity.
    rgba get_background_color() const;

protected:
    // The row looks of skin types 46, 57 (flush) and 123 (inset by one pixel).
    bool fill_custom_vertices(vec2i position, float alpha) override;
    // The row looks of skin types 46, 57 and 123, and the check square of 113.
    bool draw_custom(vec2i position, float alpha) override;

    int extra_text_skin_type_;
    std::vector<std::string> extra_texts_;
    int row_index_ = -1;
    int custom_id_;
    int depth_ = 0;
    bool folded_ = true;
    bool expandable_ = false;
    bool draggable_ = true;

private:
    // The fields every row event of the item carries.
    event make_row_event(int kind) const;
    void draw_check_square(vec2i position, float alpha) const;
    void fill_row_vertices(vertex_c4f_v2f* vertices, vec2i position, float alpha, int inset) const;
};

}  // namespace kelm::velg
