#pragma once
// list_item: the entry of one row of a list: a toggle whose value is the row's selection, drawn
// as a row coloured by its index, and known to the application by its custom id (its item id
// stays invalid_id).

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
    bool is_folded() const { return folded_; }
    bool is_draggable() const { return draggable_; }
    // Only the side area: the list it forwards to decides the selection.
    bool mouse_event(const mouse_info& info) override;
    // The automatic row colour: selected red, else the grey of the row index's parity.
    rgba get_background_color() const;

protected:
    // The row looks of skin types 46, 57 (flush) and 123 (inset by one pixel).
    bool fill_custom_vertices(vec2i position, float alpha) override;
    // The row looks of skin types 46, 57 and 123, and the check square of 113.
    bool draw_custom(vec2i position, float alpha) override;

    std::vector<std::string> extra_texts_;
    int row_index_ = -1;
    int custom_id_;
    int depth_ = 0;
    bool folded_ = true;
    bool expandable_ = false;
    bool draggable_ = true;

private:
    void draw_check_square(vec2i position, float alpha) const;
    void fill_row_vertices(vertex_c4f_v2f* vertices, vec2i position, float alpha, int inset) const;
};

}  // namespace kelm::velg
