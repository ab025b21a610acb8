#pragma once
// combo: a field showing one entry of a list of texts, with an arrow that opens the entries in a
// drop-down pop-up (optionally with a search field). The drop-down is owned by the combo while
// it is open.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

class label;

// One entry; an entry is known by its id or by its text.
struct combo_item {
    std::string text;
    int id = invalid_id;
    bool operator==(const combo_item&) const = default;
};

// The skin types of the combo's field and of its arrow.
inline constexpr int skin_combo = 3;
inline constexpr int skin_combo_arrow = 74;

class combo : public item {
public:
    // The list of entries inside the open drop-down.
    class combo_drop_down : public list {
    public:
        combo_drop_down(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed,
                        vec2i position);
        // A press or move that began selecting rows ends when the drop-down takes the focus itself.
        bool focus_in(item* gaining) override;
        bool is_tracking() const { return tracking_; }

    private:
        bool tracking_ = false;
    };

    // The text is the tooltip; the label stays empty. 120 wide, as high as the arrow image (0
    // without one).
    combo(const std::string& text, int id);
    // Deletes the open drop-down.
    ~combo() override;

    int get_type() const override { return type_id::combo; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;
    virtual combo_drop_down* get_drop_down() const { return drop_down_; }

    const std::vector<combo_item>& get_items() const { return items_; }
    int get_current_index() const { return current_index_; }
    // From code, no event: the entry becomes current and its text the label; an index that is no
    // entry empties the label unless the combo keeps its text.
    void select_index(int index);
    // Selects the first entry with the id and answers true; else selects -1 and answers false.
    bool select_id(int id);
    int get_highlighted_index() const { return highlighted_index_; }
    int get_drop_down_max_height() const { return drop_down_max_height_; }
    int get_arrow_skin_type() const { return arrow_skin_type_; }
    pop_up_widget* get_drop_down_widget() const { return drop_down_widget_.get(); }
    bool is_search_enabled() const { return search_enabled_; }
    const vertex_list<vertex_v2f>& get_vertices() const { return vertex_array_; }

protected:
    void init_vertex_arrays() override { vertex_array_.resize(8); }
    // The field's frame: the outer quad and the quad inset by one pixel.
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // The face: frame, field, arrow and the chosen entry's text.
    void on_draw(vec2i position, float alpha) override;

    std::vector<combo_item> items_;
    std::vector<combo_item> shown_items_;
    int current_index_ = -1;
    int highlighted_index_ = -1;
    int previous_index_ = -1;
    int drop_down_max_height_ = 320;
    int arrow_skin_type_ = skin_combo_arrow;
    std::unique_ptr<pop_up_widget> drop_down_widget_;
    combo_drop_down* drop_down_ = nullptr;
    bool confirm_selection_ = false;
    vertex_list<vertex_v2f> vertex_array_;
    label* search_field_ = nullptr;
    std::string search_text_;
    bool search_enabled_ = false;
    uint8_t combo_options_ = 0;
};

}  // namespace kelm::velg
