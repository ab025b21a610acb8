#pragma once
// item: the root of every velg widget. An item is a rectangle with an id, a label, a size with
// limits and automatic sizing, a position inside its parent container, a skin element, colours,
// a font, a tooltip, drag-and-drop acceptance, an optional contextual menu and an optional
// private event callback. Drawing, key and mouse handling and the widget state text form are
// added by their own files; this one holds the model and its geometry.

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/backend.h"
#include "kelm/gl/ui/velg/drag_data.h"
#include "kelm/gl/ui/velg/event.h"
#include "kelm/gl/ui/velg/key_binding.h"
#include "kelm/gl/ui/velg/font_handle.h"
#include "kelm/gl/ui/velg/font_text.h"
#include "kelm/gl/ui/velg/item_extras.h"
#include "kelm/gl/ui/velg/mouse_data.h"
#include "kelm/gl/ui/velg/on_demand.h"
#include "kelm/gl/ui/velg/shared_colors.h"
#include "kelm/gl/ui/velg/velg_types.h"
#include "kelm/gl/ui/velg/vertex_list.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

class container;
class contextual_menu;

// The size of a new item before its label widens it.
inline constexpr int default_item_width = 120;
inline constexpr int default_item_height = 16;

// One stretch of an item's vertex array drawn with one GL primitive.
struct draw_range {
    int first_vertex = 0;
    int vertex_count = 0;
    int primitive_mode = 0;
    bool operator==(const draw_range&) const = default;
};

// A half disc (the left half of the circle) and the rectangle that continues it to the right:
// the rounded bar of a toggle.
struct arc_geometry {
    vec2i centre;
    int radius = 0;
    vec2i rect_position;
    vec2i rect_size;
};

// The link from an item to its container. A copy of an item starts outside any container: a
// copied link would name a container that does not hold the copy and may be gone before it.
class parent_link {
public:
    parent_link() = default;
    parent_link(const parent_link&) {}
    parent_link& operator=(const parent_link&) = delete;
    parent_link& operator=(container* parent) {
        parent_ = parent;
        return *this;
    }
    operator container*() const { return parent_; }
    container* operator->() const { return parent_; }

private:
    container* parent_ = nullptr;
};

// Placement codes of an item in its container.
inline constexpr int placement_absolute = 0;
inline constexpr int placement_layout = 1;

class item {
public:
    // The id -1 is refused with an assertion (the item still exists with it).
    item(const std::string& label, int id);
    // Member-wise: the texture and the contextual menu are shared, the rest copied; the copy is
    // in no container (and has no parent) until its caller inserts it.
    item(const item& other);
    item& operator=(const item&) = delete;
    // Clears the interface's pointers to the item and leaves its parent.
    virtual ~item();

    virtual int get_kind() const { return kind_item; }
    virtual int get_type() const = 0;

    virtual void set_label(const std::string& label);
    virtual void set_alignment(int h, int v);

    // Size operations keep min <= size <= max; the maximum wins where the two limits cross.
    virtual vec2i get_size() const { return size_; }
    virtual int get_width() const { return get_size().x; }
    virtual int get_height() const { return get_size().y; }
    virtual vec2i get_min_size() const { return min_size_; }
    virtual vec2i get_max_size() const { return max_size_; }
    // Turns the automatic size off.
    virtual void set_size(int w, int h);
    virtual void set_size_from_vector(vec2i size) { set_size(size.x, size.y); }
    virtual void set_width(int w) { set_size(w, get_size().y); }
    virtual void set_height(int h) { set_size(get_size().x, h); }
    virtual void set_min_size(int w, int h);
    virtual void set_min_size_from_vector(vec2i size) { set_min_size(size.x, size.y); }
    virtual void set_min_width(int w) { set_min_size(w, get_min_size().y); }
    virtual void set_min_height(int h) { set_min_size(get_min_size().x, h); }
    virtual void set_max_size(int w, int h);
    virtual void set_max_size_from_vector(vec2i size) { set_max_size(size.x, size.y); }
    virtual void set_max_width(int w) { set_max_size(w, get_max_size().y); }
    virtual void set_max_height(int h) { set_max_size(get_max_size().x, h); }
    virtual bool get_auto_size() const { return auto_size_; }
    virtual void set_auto_size(bool auto_size);
    // Recomputes the size by the class's rule, then the parent's: a change climbs to the top
    // container. Returns at once while the size is locked.
    virtual void update_size();
    // Several changes, one update: lock, change, unlock_size(true). Locks nest: the size stays
    // locked until every lock_size has its unlock_size.
    virtual void lock_size() { ++size_lock_depth_; }
    virtual void unlock_size(bool update);
    // Fits the label into the width with "..." and measures it.
    virtual void update_display();

    virtual void set_enabled(bool enabled) { enabled_ = enabled; }
    virtual void set_visible(bool visible);

    // Whether a drop of the payload at the item-local point would be taken: with drops accepted,
    // when the payload's type id or type name is one the item accepts.
    virtual bool accept_drop(const drag_data& drag, vec2i point);
    virtual void set_tooltip(const std::string& tooltip);
    virtual std::string get_tooltip() const { return extras_.get().tooltip; }
    // The item keeps its own clone of the image, made by the back end (the GL half's
    // texture::clone, sharing the GL texture); the caller keeps its texture. The item shares its
    // clone with its copies.
    virtual void set_ui_texture(const gl::texture* image) { extras_.edit().ui_texture = get_backend().clone_texture(image); }
    virtual std::shared_ptr<gl::texture> get_ui_texture() const { return extras_.get().ui_texture; }
    // The size the interface image is shown at; (0, 0) for its own size.
    vec2i get_ui_texture_size() const { return extras_.get().ui_texture_size; }
    // Nothing for the menu it has; a menu that already has a parent is reported and shared all
    // the same.
    virtual void set_contextual_menu(std::shared_ptr<contextual_menu> menu);
    virtual void release_contextual_menu() {
        if (item_extras* extras = extras_.if_made()) extras->menu.reset();
    }
    virtual void set_accept_all_buttons(bool accept) { accept_all_buttons_ = accept; }
    // 0 <= x < width and 0 <= y < height, in item coordinates.
    virtual bool is_inside(vec2i point) const;

    // Leaves the former parent (without being deleted), then points to the new one.
    virtual void set_parent(container* parent);
    virtual void assign_skin_type(int skin_type) { skin_type_ = skin_type; }

    // A pointer event with `local` and `down_local` relative to the item; true when the item
    // consumed it. Plain items consume nothing.
    virtual bool mouse_event(const mouse_info& info);
    // Repeated on every hover update while the pointer stays over the item.
    virtual void mouse_in(vec2i point);
    virtual void mouse_out();
    // `gaining` is the item that receives the focus; both climb to the parent.
    virtual bool focus_in(item* gaining);
    virtual bool focus_out(item* gaining);
    // A key for the item (key state 1 pressed, 2 repeated, 3 released): its own bindings, then
    // Ctrl+C and Ctrl+V when it takes copy and paste keys. True when handled.
    virtual bool key_event(int virtual_key, int& key_state);
    // A typed character; only editable labels take one.
    virtual bool char_event(char character);
    // An acceptable payload over the item highlights it and keeps the point; any other clears it.
    virtual void drag_enter(const drag_data& drag, vec2i point);
    virtual void drag_leave() { drag_over_ = false; }
    // Takes the payload dropped at the item-local point: an accepted one goes to the application
    // as a drop event. The highlight goes in every case.
    virtual void drop(const drag_data& drag, vec2i point);
    // Containers draw themselves into a PNG file named from the prefix and their label; a plain
    // item has nothing to save.
    virtual void save_screenshot(const std::string& prefix);
    // Applies an event addressed to this item's id; plain items ignore it.
    virtual void process_event(const event& e);
    // The widget state text: appends the item's state (and that of all it owns) to the stream.
    virtual std::ostream& save(std::ostream& stream) const;
    // Reads one element of the item's class back; any other text is left in the stream.
    virtual void load(std::istream& stream);

    container* get_parent() const { return parent_; }
    int get_id() const { return id_; }
    const std::string& get_str_id() const { return str_id_; }
    // The indexes hold int ids only: a new string id touches none of them.
    void set_str_id(const std::string& str_id);
    void set_id(int id);
    const std::string& get_label() const { return label_; }
    const std::string& get_display_label() const { return display_label_; }
    vec2i get_label_size() const { return label_size_; }
    vec2i get_position() const { return position_; }
    // Also makes the placement absolute.
    void set_position(int x, int y);
    // Keeps the placement: how a parent's layout places its children.
    void move_to(vec2i position) { position_ = position; }
    int get_placement() const { return placement_; }
    // The draw layer of a top container: 0, 1 and 2 are drawn in that order, others never.
    int get_layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }
    void set_placement(int placement) { placement_ = placement; }
    vec2i get_scroll_offset() const { return scroll_offset_; }
    void set_scroll_offset(vec2i offset) { scroll_offset_ = offset; }
    int get_skin_type() const { return skin_type_; }
    bool is_plain() const { return plain_; }
    // 1, 15 and 46 are drawn without an image; any other type takes the size of its image.
    void set_skin_type(int skin_type);
    // Turns the automatic colours off.
    void set_colors(const rgba& first, const rgba& second);
    const rgba& get_color() const { return colors_.get().first; }
    const rgba& get_second_color() const { return colors_.get().second; }
    bool has_automatic_colors() const { return automatic_colors_; }
    void set_text_color(const rgba& color);
    // Null while the item draws its text in the interface's colour.
    const rgba* own_text_color() const {
        const std::optional<rgba>& own = extras_.get().text_color;
        return own ? &*own : nullptr;
    }
    const font_description& get_font() const { return font_; }
    void set_font(const font_description& font);
    bool is_enabled() const { return enabled_; }
    bool is_visible() const { return visible_; }
    // The item and all its ancestors are visible and the interface shows its user interface.
    bool is_shown() const;
    uint64_t get_visibility_time() const { return visibility_time_; }
    bool is_hovered() const { return hovered_; }
    bool is_focused() const { return focused_; }
    bool is_drag_over() const { return drag_over_; }
    // A list marks the row a drag is over.
    void set_drag_over(bool over) { drag_over_ = over; }
    vec2i get_drop_point() const { return drop_point_; }
    bool is_in_workspace() const { return in_workspace_; }
    // The flag alone; a container passes it to its subtree with set_in_workspace.
    void mark_in_workspace(bool in_workspace) { in_workspace_ = in_workspace; }
    bool get_accept_all_buttons() const { return accept_all_buttons_; }
    bool get_forward_mouse_events() const { return forward_mouse_events_; }
    // Mouse events the item handled still go on to its parent (a panel that must not swallow
    // its window's presses).
    void set_forward_mouse_events(bool forward) { forward_mouse_events_ = forward; }
    vec2i get_alignment() const { return {h_alignment_, v_alignment_}; }
    void set_accept_drop(bool accept) { accept_drop_ = accept; }
    void set_accepted_drag_types(std::vector<int> types) { extras_.edit().accepted_drag_types = std::move(types); }
    void set_accepted_drag_names(std::vector<std::string> names) {
        extras_.edit().accepted_drag_names = std::move(names);
    }
    // Whether drops are taken at all, and from which sources: by drag type or by drag name.
    void set_drop_acceptance(bool accept, std::vector<int> types, std::vector<std::string> names);
    void set_label_as_tooltip(bool enabled) { label_as_tooltip_ = enabled; }
    // A click (a button's) first asks in a confirmation box showing the message.
    void set_ask_confirmation(bool ask, const std::string& message) {
        ask_confirmation_ = ask;
        extras_.edit().confirmation_message = message;
    }
    int get_cursor_id() const { return cursor_id_; }
    void set_cursor_id(int cursor_id) { cursor_id_ = cursor_id; }
    // Bindings of the item itself, asked first by its key_event.
    void add_key_binding(const key_binding& binding) { extras_.edit().key_bindings.push_back(binding); }
    void set_copy_paste_keys(bool enabled) { copy_paste_keys_ = enabled; }
    void set_callback(std::function<void(event&)> callback) { callback_.edit() = std::move(callback); }
    bool has_callback() const { return static_cast<bool>(callback_.get()); }
    std::shared_ptr<contextual_menu> get_contextual_menu() const { return extras_.get().menu; }

    // Origin of the item in the coordinates of its top container.
    vec2i get_absolute_position() const;
    // The end of the parent chain when it is a container, else null.
    container* get_top_container() const;

    // Fills in the label, the string id and the live modifiers, then queues the event for the
    // item's private callback when it has one, else for the application.
    void send_event(event e);
    // Where the item's events go instead of the application: its own callback, or none. A class
    // whose many items report to one owner routes them here without a callback on each.
    virtual std::function<void(event&)> event_callback() const { return callback_.get(); }
    // Kind 7 with the label as the text and the label from before the edit as s_data.
    void send_text_event();

    void add_draw_range(int list, draw_range range);
    std::vector<draw_range> get_draw_ranges(int list) const;

    // One frame of the item at an absolute position with an alpha factor: the vertex lists are
    // made on the first draw and refilled while dirty, then on_draw draws them through the
    // painter and the frame is stamped.
    virtual void draw(vec2i position, float alpha);
    uint64_t get_drawn_frame() const { return drawn_frame_; }

protected:
    // Sizes the class's vertex list; once per item, by its first draw.
    virtual void init_vertex_arrays() {}
    // Recomputes the vertices from the position, size, skin type and state; this version
    // empties the draw ranges, and every class version runs it first.
    virtual void fill_vertex_arrays(vec2i position, float alpha);
    // The class's drawing of the vertices just filled.
    virtual void on_draw(vec2i position, float alpha);
    // Draws every range of draw range list `list` from the vertex list.
    template <typename vertex>
    void draw_vertex_ranges(int list, const vertex_list<vertex>& vertices) const;
    // Writes the arc as a fan of 31 vertices from `first`, top to bottom, then the rectangle as a
    // strip of 4, all in one colour, and adds both ranges to list `list`. Answers 35.
    int fill_arc_vertices(vertex_c4f_v2f* vertices, const arc_geometry& arc, const std::array<float, 4>& color,
                          int first, int list);

    // The owner unlinks its children without the re-parenting that set_parent does.
    friend class container;

    // The class's size rule, run by update_size inside the size guard.
    virtual void compute_size();
    // update_size for an item whose parent need not lay out again unless its size changed (the
    // rows and cells of a large table).
    void update_size_if_resized();
    // Whether update_size fits the label after the size rule (menu entries and labels fit their
    // own text).
    virtual bool fits_label_after_size() const { return true; }
    // How the payload matches what the item accepts, whatever its drop flag says.
    enum class drag_match { none, by_type, by_name };
    drag_match match_drag(const drag_data& drag) const;
    // The drop event of this item for the payload at the point, with the given type.
    event make_drop_event(int type, const drag_data& drag, vec2i point) const;
    // Label width + 8, font height x 1.25; only the width is clamped.
    void compute_auto_size();
    // The label's width in the item's font; 0 without a font.
    int label_text_width() const;
    // Moves the item to its current ids in the index of every ancestor.
    void reindex();
    // An item without an id of its own that makes parts with an id on demand (a table cell's
    // icon and text) stands in for them in its ancestors' indexes under that id until it makes
    // them; invalid_id for none.
    virtual int get_deferred_id() const { return invalid_id; }
    // A lookup for `type` (0 for any) makes the parts when one of them could answer it: from
    // then on they are indexed themselves. A lookup by the deferred id reaches only the parts
    // that carry it; with `idless_too` (by string id, by type) the others count as well.
    virtual void make_deferred_parts(int, bool) {}
    // The string id that a recursive set gave the parts it has not made yet; empty for none.
    virtual const std::string& get_deferred_str_id() const;
    static int clamp_to(int value, int minimum, int maximum);

    // Ordered by size, so that the many items of a large table carry no padding.
    parent_link parent_;
    uint64_t visibility_time_ = 0;
    uint64_t drawn_frame_ = 0;
    int id_;
    int skin_type_ = 1;
    int texture_kernel_ = 0;
    int layer_ = 1;
    int placement_ = placement_layout;
    int size_lock_depth_ = 0;
    int cursor_id_ = cursor_arrow;
    int h_alignment_ = 0;
    int v_alignment_ = 0;
    vec2i position_;
    vec2i scroll_offset_;
    vec2i size_{default_item_width, default_item_height};
    vec2i min_size_{0, 0};
    vec2i max_size_{2147483647, 2147483647};
    vec2i label_size_;
    vec2i drop_point_;
    bool vertex_arrays_ready_ = false;
    bool plain_ = true;
    bool enabled_ = true;
    bool visible_ = true;
    bool auto_size_ = true;
    bool accept_drop_ = false;
    bool ask_confirmation_ = false;
    bool wheel_changes_value_ = false;
    bool forward_mouse_events_ = false;
    bool label_as_tooltip_ = false;
    bool automatic_colors_ = true;
    bool copy_paste_keys_ = false;
    bool accept_all_buttons_ = true;
    bool hovered_ = false;
    bool focused_ = false;
    bool drag_over_ = false;
    bool pressed_ = false;
    bool keep_vertices_ = false;
    bool vertices_dirty_ = true;
    bool in_workspace_ = true;
    std::string str_id_;
    std::string label_;
    std::string display_label_;
    // Shared with the items of the same custom colours; most items keep the automatic ones.
    shared_colors colors_;
    font_handle font_;
    // The drawn label (a container's title), prepared once per change of its text; made by the
    // first draw of a text.
    on_demand<font_text> text_cache_;
    // Made by the first draw.
    on_demand<std::vector<std::vector<draw_range>>> draw_ranges_;
    // What few items set; read through get() before the first write.
    on_demand<item_extras> extras_;
    // Apart from the extras: the items that have one are few among a large table's.
    on_demand<std::function<void(event&)>> callback_;

private:
    // The key under which the ancestors' indexes hold the item, and how many of them do: an id
    // changed behind the indexes' back still finds its entries when the item leaves. A copy is
    // in no index.
    struct index_key {
        index_key() = default;
        index_key(const index_key&) {}
        index_key& operator=(const index_key&) = delete;
        int id = 0;
        int count = 0;
    };
    index_key index_key_;
};

// Fits text into `room` pixels: when it is wider and "..." fits, characters go from the end
// (never half a UTF-8 sequence) until the rest and "..." fit; when it is wider and not even "..."
// fits, nothing is shown. Gives the text to show and its width.
struct fitted_text {
    std::string text;
    int width = 0;
};
fitted_text fit_text(const std::string& text, int room, const font_description& font);

}  // namespace kelm::velg
