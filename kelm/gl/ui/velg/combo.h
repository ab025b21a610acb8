#pragma once
// combo: a field showing one entry of a list of texts, with an arrow that opens the entries in a
// drop-down pop-up with a search field that filters them as the operator types. A change of the
// entry is committed as a selection event, after a confirmation box when the item asks for one
// and with undo copies when the combo is undoable. The drop-down is owned by the combo while it
// is open.

#include <cstdint>
#include <memory>
#include <optional>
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

// Option bits of a combo.
inline constexpr uint8_t combo_search_mode = 1;  // opens empty, typing; the typed text becomes the label
inline constexpr uint8_t combo_keep_text = 2;    // no entry and a cancel leave the label as it is
inline constexpr uint8_t combo_keep_search = 4;  // a pick keeps the search text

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
        // Letters and digits type into the search field (kind 7), Esc cancels (kind 23), Up and
        // Down step the row (kind 41 on the release), Enter picks (kind 13).
        bool key_event(int virtual_key, int& key_state) override;
        // A press or move over a row selects it; the release picks it (kind 13).
        bool mouse_event(const mouse_info& info) override;

    private:
        bool tracking_ = false;
    };

    // The text is the tooltip; the label stays empty. 120 wide, as high as the arrow image (0
    // without one).
    combo(const std::string& text, int id);
    // Member by member, closed: the copy has no drop-down.
    combo(const combo& other);
    // Deletes the open drop-down.
    ~combo() override;

    int get_type() const override { return type_id::combo; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;
    virtual combo_drop_down* get_drop_down() const { return drop_down_; }
    // Sends the selection event when the entry changed since the last commit, after a
    // confirmation box when the item asks for one.
    virtual void commit_selection();
    // Kind 13 with the combo's id selects the entry at a_data: how Cancel, undo and redo restore.
    void process_event(const event& e) override;
    // Up and Down step the entry (or, while the search field is typed into, the drop-down row).
    bool key_event(int virtual_key, int& key_state) override;
    // A left press opens or closes the drop-down; the wheel steps the entry when allowed.
    bool mouse_event(const mouse_info& info) override;

    // Appends; the first entry of a combo without a current one becomes current.
    void insert_item(const combo_item& entry);
    // No entries, none current; the label stays.
    void clear();
    int get_item_count() const { return static_cast<int>(items_.size()); }
    std::optional<combo_item> get_entry(int index) const;
    int get_current_id() const;
    std::string get_current_text() const;
    // From code: no event (the caller commits). An index that is no entry empties the label
    // unless the combo keeps its text.
    void select_index(int index);
    // The first entry with the id (or the exact text); false, and none selected, when there is none.
    bool select_id(int id);
    bool select_text(const std::string& text);
    // One entry down or up, kept within the entries.
    void step_selection(bool down);
    // The index among all entries of a row of the filtered drop-down; other indexes unchanged.
    int get_full_index(int shown_index) const;

    void open_drop_down();
    void close_drop_down();
    // The pop-up at the combo (above it when it opens upward), where the combo is on the screen.
    void place_drop_down();
    // Lists the entries whose text holds the filter, ignoring case.
    void apply_filter(const std::string& text);
    void reset_search();
    // The text the search starts from, as if typed.
    void set_search_text(const std::string& text) { search_text_ = text; }
    void add_drop_down_row(const combo_item& entry);

    const std::vector<combo_item>& get_items() const { return items_; }
    const std::vector<combo_item>& get_shown_items() const { return shown_items_; }
    int get_current_index() const { return current_index_; }
    int get_highlighted_index() const { return highlighted_index_; }
    int get_drop_down_max_height() const { return drop_down_max_height_; }
    void set_drop_down_max_height(int height) { drop_down_max_height_ = height; }
    int get_arrow_skin_type() const { return arrow_skin_type_; }
    pop_up_widget* get_drop_down_widget() const { return drop_down_widget_.get(); }
    label* get_search_field() const { return search_field_; }
    const std::string& get_search_text() const { return search_text_; }
    bool opens_upward() const { return opens_upward_; }
    bool is_search_enabled() const { return search_enabled_; }
    uint8_t get_options() const { return combo_options_; }
    void set_options(uint8_t options) { combo_options_ = options; }
    void set_undoable(bool undoable) { undoable_ = undoable; }
    void set_wheel_changes_value(bool enabled) { wheel_changes_value_ = enabled; }
    const vertex_list<vertex_v2f>& get_vertices() const { return vertex_array_; }

protected:
    void init_vertex_arrays() override { vertex_array_.resize(8); }
    // The field's frame: the outer quad and the quad inset by one pixel.
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // The face: frame, field, arrow and the chosen entry's text.
    void on_draw(vec2i position, float alpha) override;

    void on_drop_down_event(event& e);
    void on_search_event(event& e);

    std::vector<combo_item> items_;
    std::vector<combo_item> shown_items_;
    int current_index_ = -1;
    int highlighted_index_ = -1;
    int previous_index_ = -1;
    int opening_index_ = -1;
    int drop_down_max_height_ = 320;
    int arrow_skin_type_ = skin_combo_arrow;
    std::unique_ptr<pop_up_widget> drop_down_widget_;
    combo_drop_down* drop_down_ = nullptr;
    bool undoable_ = false;
    vertex_list<vertex_v2f> vertex_array_;
    label* search_field_ = nullptr;
    std::string search_text_;
    bool opens_upward_ = false;
    bool search_enabled_ = false;
    uint8_t combo_options_ = 0;

private:
    bool has_option(uint8_t option) const { return (combo_options_ & option) != 0; }
    // The selection event: `index` and its entry, or -1 and nothing.
    event make_selection_event(int index) const;
    // Asks "Confirmation Box" before the change is sent; Cancel sends the previous entry back.
    void confirm_selection(int previous);
    // Where the drop-down parts go inside the pop-up, by direction.
    void place_drop_down_parts();
    void scroll_to_current_row();
    // The search field's text when a key typed in the list lands there.
    void start_typing(int virtual_key);
    // The drop-down row moved by Up or Down (kind 41).
    void on_row_stepped(int row);
};

}  // namespace kelm::velg
