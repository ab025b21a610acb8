#pragma once
// The cells of a table: table_cell_base, the widget every body cell and header derives from,
// and table_cell, a cell showing an icon and a text. The text stands in the cell's item
// container, a widget of its own beside the icon. A cell turns the pointer into small events
// (press, release, move, double-click, drag start, enter, leave) that its table maps to the
// selection.

#include <functional>

#include "kelm/gl/ui/velg/slab_pool.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

class icon;
class label;
class table;

class table_cell_base : public widget, public slab_allocated {
public:
    // An empty, untitled, fixed widget without margin, spacing or scrolling that passes the mouse
    // on to its table.
    table_cell_base();

    // Each kind of cell says what it is.
    int get_type() const override = 0;
    // Lays the cell's content out in a cell of that size; the size becomes the cell's.
    virtual void update_cell_bounds(int width, int height) = 0;
    // Both colours from the base colour: brighter while selected, and again under the pointer,
    // when the cell reacts to the selection mode.
    virtual void update_cell_colors();

    // The row lays its cells out again only when this cell's size changed, and a header's
    // strip not at all: the table's rebuild places headers and cells.
    void update_size() override { update_size_if_resized(); }

    // Every button: kind 1 on a press, 2 on a release, 5 on a double-click, 4 on a move with a
    // button held, followed by 34 once the pointer is more than 2 pixels from the press on a
    // draggable cell; `i_value` is the button.
    bool mouse_event(const mouse_info& info) override;
    // Kind 39 on every hover update, 40 when the pointer leaves; the row hears both first.
    void mouse_in(vec2i point) override;
    void mouse_out() override;

    int get_cell_id() const { return cell_id_; }
    void set_cell_id(int id) { cell_id_ = id; }
    bool is_selected() const { return selected_; }
    void set_selected(bool selected) { selected_ = selected; }
    bool is_draggable() const { return draggable_; }
    void set_draggable(bool draggable) { draggable_ = draggable; }
    bool is_active() const { return active_; }
    void set_active(bool active) { active_ = active; }
    const rgba& get_cell_color() const { return cell_color_.get().first; }
    void set_cell_color(const rgba& color);
    // A change that the table's next rebuild must lay out (the redraw flag).
    bool needs_redraw() const { return vertices_dirty_; }
    void set_needs_redraw(bool redraw) { vertices_dirty_ = redraw; }
    // Where the table last wired the cell's events, and for which origin: it rewires a cell only
    // when they change.
    struct wiring {
        int row = -2;
        int column = -2;
        int origin = -1;
        bool operator==(const wiring&) const = default;
    };
    const wiring& get_wiring() const { return wiring_; }
    // The cell's events go to the table's pointer handling from here on, with the place read
    // from the wiring when they run; a callback of the cell's own gives way. One routing serves
    // every cell, where a callback on each would cost a record per cell.
    virtual void wire_to(table* owner, const wiring& wired);
    std::function<void(event&)> event_callback() const override;

protected:
    // An event of the kind for the table, with the button.
    void send_cell_event(int kind, int button);

    int cell_id_ = invalid_id;
    bool selected_ = false;
    bool draggable_ = false;
    bool active_ = false;
    // Shared with the cells of the same one (both colours of the pair).
    shared_colors cell_color_;
    wiring wiring_;
    // The table the cell is wired to; null until then.
    table* owner_ = nullptr;
};

class table_cell : public table_cell_base {
public:
    // The widget that holds the cell's text; the pointer over it is over the cell.
    class cell_item_container : public widget {
    public:
        cell_item_container();
        void mouse_in(vec2i point) override;
        void mouse_out() override;
    };

    // The cell keeps no id; its icon and its text carry `id`. The cell makes its icon, text
    // container and label when they are first asked for, drawn, hit, saved or looked up: the
    // thousands of cells of a large table that are never shown keep their text alone. Until
    // then the cell stands in for its icon and label in the id indexes.
    explicit table_cell(int id);

    int get_type() const override { return type_id::table_cell; }
    // The text is the label's; a change marks the cell for the next rebuild.
    void set_label(const std::string& text) override;
    // The alignment of the content in the cell: 0 centre, 1 start, 2 end.
    void set_alignment(int h, int v) override;
    // The icon shows a clone of the image (null: no image, and no room kept for one).
    void set_icon_texture(const gl::texture* image);
    // The icon, a square of the cell height, then the text from the indent on, each placed by
    // the content alignment.
    void update_cell_bounds(int width, int height) override;

    const std::string& get_text() const;
    // Asking for a part makes the content.
    icon* get_icon() const;
    label* get_cell_label() const;
    cell_item_container* get_item_container() const;
    // Whether the icon, the text container and the label exist yet.
    bool has_content() const { return item_container_ != nullptr; }
    bool is_icon_forced() const { return force_icon_; }
    // Keeps the icon's room even without an image.
    void set_icon_forced(bool forced);
    int get_content_x() const { return content_x_; }
    void set_content_x(int indent);
    vec2i get_content_alignment() const { return content_alignment_; }

    // A recursive string id reaches the content; content not made yet takes it when it is made.
    using table_cell_base::set_str_id;
    void set_str_id(const std::string& str_id, bool recursive, bool overwrite) override;

    // The children as made: asking for them makes them.
    std::vector<item*> get_items() const override;
    // Counted as made, without making them.
    int get_item_count() const override;
    // The label's own events (its text edits) go to the table too.
    void wire_to(table* owner, const wiring& wired) override;
    item* get_item_at_index(int index) const override;
    item* get_item_at(vec2i point, const hit_test_options& options) override;
    std::ostream& save(std::ostream& stream) const override;
    void draw(vec2i position, float alpha) override;

protected:
    // The icon, the text container and the label with the text so far, laid out in the bounds
    // the cell already took; nothing once they exist. A part asked for through a const cell is
    // made all the same: the cell looks the same to its reader either way.
    void make_content() const;
    void make_parts();
    // Whether the label is the text container's only child, and so takes the cell's room.
    virtual bool has_text_only() const;
    int get_deferred_id() const override { return item_container_ ? invalid_id : content_id_; }
    const std::string& get_deferred_str_id() const override { return content_str_id_; }
    void make_deferred_parts(int type, bool idless_too) override;
    // The content part of update_cell_bounds.
    void place_content(int width, int height);
    // Hands the label's events to the table the cell is wired to.
    void forward_label_events() const;

    mutable icon* icon_ = nullptr;
    mutable label* cell_label_ = nullptr;
    mutable cell_item_container* item_container_ = nullptr;
    // Until the label exists: its text.
    std::string text_;
    // Until the parts exist: the string id that a recursive set gave them.
    std::string content_str_id_;
    int content_id_;
    int content_x_ = 0;
    bool force_icon_ = false;
    // update_cell_bounds ran: content made later is laid out in the cell's size.
    bool bounds_set_ = false;
    vec2i content_alignment_{0, 0};
};

}  // namespace kelm::velg
