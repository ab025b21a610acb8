#pragma once
// container: the item that owns other items. It keeps its children in order, keeps an index of
// every descendant with an id (so that any item below it is found by id without walking the
// tree), lays its children out (vertical stack, horizontal row or grid) inside a
// margin with a spacing, scrolls them with two scroll sliders when they do not fit, reserves a
// title bar, may carry a menu bar, and answers which item lies under a point.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kelm/gl/ui/velg/container_extras.h"
#include "kelm/gl/ui/velg/item.h"
#include "kelm/gl/ui/velg/painter.h"

namespace kelm::velg {

class menu;
class pop_up_widget;
class slider;

// Placement codes 2 to 10: anchored to a corner, an edge or the centre; above 10 as top left.
inline constexpr int placement_top_left = 2;
inline constexpr int placement_centre = 6;
inline constexpr int placement_bottom_right = 10;

// Layout modes.
inline constexpr int layout_vertical = 0;
inline constexpr int layout_horizontal = 1;
inline constexpr int layout_grid = 2;

// Scroll slider policies.
inline constexpr int scroll_when_needed = 0;
inline constexpr int scroll_never = 1;
inline constexpr int scroll_always = 2;

// What container::get_item_at may answer.
struct hit_test_options {
    bool containers_only = false;          // skip plain children, the menu bar and the scroll sliders
    bool descend = true;                   // search child containers; false tests them as plain items
    bool accept_all_buttons_only = false;  // skip items whose accept-all-buttons flag is off
};

// Which title-bar button a left press went down on and is not yet released.
struct title_button_flags {
    bool minimise = false;
    bool maximise = false;
    bool help = false;
    bool close = false;
    bool fold = false;
};

class container : public item {
public:
    container(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position);
    container(const container&) = delete;
    // Deletes the children and the scroll sliders; a top container also leaves the interface.
    ~container() override;

    int get_kind() const override { return kind_container; }
    // A plain container has no type: reported, and 0.
    int get_type() const override;
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;
    // Loading a child from the text: the item its class tag stands for (null when none), and how
    // it joins the container once read. A child the container does not take is deleted.
    virtual std::unique_ptr<item> make_loaded_child(const std::string& tag) const;
    virtual void adopt_loaded_child(std::unique_ptr<item> child);
    vec2i get_size() const override;  // the title bar size while minimised
    void set_visible(bool visible) override;
    void update_display() override;
    bool focus_out(item* gaining) override;
    // The item's keys, then Ctrl+F4 hides a closable container (kind 18).
    bool key_event(int virtual_key, int& key_state) override;
    void process_event(const event& e) override;
    // Wheel scrolling, the title-bar buttons, dragging by the title bar (or anywhere with alt)
    // and resizing by the grip; what it does not take goes to the application as a record
    // with the container's ids. A hidden container takes nothing.
    bool mouse_event(const mouse_info& info) override;
    // The resize cursor while the pointer is on the grip.
    void mouse_in(vec2i point) override;
    void mouse_out() override;
    // A move of a drag by the title bar: the saved position plus the pointer's way since the
    // press, snapped to the other shown top containers and the workspace edges.
    void move_by_mouse(const mouse_info& info);

    using item::set_str_id;
    // Without overwrite a container keeps a string id it has; recursive passes it down.
    virtual void set_str_id(const std::string& str_id, bool recursive, bool overwrite);
    virtual void set_in_workspace(bool in_workspace);
    virtual void show() { set_visible(true); }
    virtual void hide() { set_visible(false); }
    virtual void minimize();
    virtual void restore();
    virtual vec2i get_title_bar_size() const;
    virtual void set_title_bar_height(int height) { title_bar_size_.y = height; }
    virtual void set_scroll_bar_size(int size) { scroll_bar_size_ = {size, size}; }

    // Lookups, never changing anything: by int id through the index; by a string id alone
    // (invalid_id) through the tree, the first match in address order as the index had it.
    // A container asked for its own id answers with itself, whatever the type.
    virtual std::vector<item*> get_items_by_id(int id, int type) const;
    virtual std::vector<item*> get_items_by_type(int type);
    virtual std::vector<item*> get_items() const { return items_; }
    virtual item* get_item_by_str_id(int id, const std::string& str_id, int type);
    virtual item* get_item(int id, int type);
    virtual item* get_item_at(vec2i point, const hit_test_options& options);
    virtual item* get_item_at_index(int index) const;
    virtual item* get_item_at_index_of_type(int index, int type) const;
    virtual item* get_first_item_of_type(int type);
    virtual bool contains_item(const item* candidate) const;
    virtual void set_children_enabled(bool enabled);
    virtual void set_children_visible(bool visible);

    // Values of the controls below by id, read and written directly: no event is sent and nothing
    // is clamped. A getter reads the first control of its class in the order of get_items_by_id.
    // A setter writes every control of its class with the id and answers false when no item has
    // the id (the container's own id counts); direct_only looks at the children alone, writes
    // the first child with the id when its class matches and answers true when a child has the id.
    // A slider's value or a timecode slider's time; -1 when none has the id.
    virtual double get_slider_value(int id) const;
    // (-1, -1) when no two-axis slider has the id.
    virtual std::array<double, 2> get_slider_2d_value(int id) const;
    virtual bool get_toggle_value(int id) const;
    // The current entry, -1 when it is no entry; 0 when no combo has the id.
    virtual int get_combo_value(int id) const;
    // Writes only a changed value, then the value text; true for any id, found or not, unless
    // direct_only.
    virtual bool set_slider_value(int id, double value, bool direct_only);
    virtual bool set_slider_ltc_value(int id, double value, bool direct_only);
    virtual bool set_slider_2d_value(int id, std::array<double, 2> value, bool direct_only);
    virtual bool set_toggle_value(int id, bool value, bool direct_only);
    virtual bool set_check_box_value(int id, bool value, bool direct_only);
    virtual bool set_combo_value(int id, int index, bool direct_only);
    virtual bool set_combo_value_by_id(int id, int entry_id, bool direct_only);
    // Sets the label of items of any class.
    virtual bool set_item_label(int id, const std::string& label, bool direct_only);

    virtual void set_margin(int margin);
    virtual void set_spacing(int spacing);
    virtual void layout_children();
    virtual void align_children();

    // Structure: insertion takes ownership and registers the item's subtree here and in every
    // ancestor; removal unregisters it and hands it back unless `destroy` is set.
    virtual void clear(bool update);
    virtual void insert_item_at(int index, item* child);
    virtual void insert_item(item* child) { insert_item_at(-1, child); }
    virtual void insert_items(std::vector<item*> children);
    virtual void remove_item(item* child, bool destroy);
    virtual void remove_items(const std::vector<int>& indexes, bool destroy);
    virtual void delete_items(const std::vector<item*>& children, bool destroy);
    virtual void remove_item_at(int index, bool destroy);
    virtual void remove_items_at(int start, int count);
    virtual void set_menu(std::shared_ptr<menu> menu_bar);

    // The container's own parts (background, children, menu bar, scroll sliders, frame, title
    // bar with its buttons, resize grip), later ones over earlier ones.
    virtual void container_draw(vec2i position, float alpha);
    // The visible children that meet the current scissor, each at its place; a disabled one at
    // half the alpha.
    virtual void container_draw_children(vec2i position, float alpha);

    // An event of that kind with the container's type, ids, label and size, through send_event.
    void send_container_event(int kind);

    // Opens the in-place editor of the title in a pop-up that the container owns, when the
    // title is editable and no editor is open.
    void open_label_editor();
    // The editor's events: kinds 7 and 23 close it (7 also takes its text as the title and
    // tells the application with kind 7); the focus comes back when nothing holds it.
    void on_label_editor_event(event& e);
    bool is_title_editable() const { return title_editable_; }
    void set_title_editable(bool editable) { title_editable_ = editable; }
    bool is_title_editor_open() const { return title_editor_open_; }
    pop_up_widget* get_label_editor() const { return more_.get().label_editor.get(); }

    virtual int get_item_count() const { return static_cast<int>(items_.size()); }
    std::shared_ptr<menu> get_menu() const { return more_.get().menu_bar; }
    vec2i get_content_size() const { return content_size_; }
    int get_margin() const { return margin_; }
    int get_spacing() const { return spacing_; }
    int get_layout_mode() const { return layout_mode_; }
    void set_layout_mode(int mode);
    void set_child_alignment(int across, int along);
    bool is_title_bar_visible() const { return title_bar_visible_; }
    void set_title_bar_visible(bool visible);
    bool is_fixed() const { return fixed_; }
    // A fixed container is not dragged by its title bar.
    void set_fixed(bool fixed) { fixed_ = fixed; }
    bool has_close_button() const { return close_button_; }
    void set_close_button(bool shown, int skin_type);
    bool is_minimize_allowed() const { return minimise_button_; }
    void set_minimize_allowed(bool allowed);
    bool is_minimized() const { return minimised_; }
    bool is_maximized() const { return maximised_; }
    bool has_maximise_button() const { return maximise_button_; }
    void set_maximise_button(bool shown) { maximise_button_ = shown; }
    void set_maximized(bool maximised) { maximised_ = maximised; }
    bool is_resizable() const { return resizable_; }
    void set_resizable(bool resizable) { resizable_ = resizable; }
    void set_scroll_policy(int horizontal, int vertical);
    float get_alpha() const { return alpha_; }
    void set_alpha(float alpha) { alpha_ = alpha; }
    void set_hide_on_focus_loss(bool hide) { hide_on_focus_loss_ = hide; }
    void set_unclipped(bool unclipped) { unclipped_ = unclipped; }
    bool is_unclipped() const { return unclipped_; }
    void set_draw_frame(bool draw) { draw_frame_ = draw; }
    bool is_frame_drawn() const { return draw_frame_; }
    void set_background_color(const rgba& color) { background_color_.set(color, color); }
    const rgba& get_background_color() const { return background_color_.get().first; }
    int get_h_scroll_policy() const { return h_scroll_policy_; }
    int get_v_scroll_policy() const { return v_scroll_policy_; }
    vec2i get_child_alignment() const { return child_alignment_; }
    // Drawn before the title; a loaded icon widens the title bar by the label height + 5.
    void set_title_icon(std::shared_ptr<gl::texture> icon);
    std::shared_ptr<gl::texture> get_title_icon() const { return more_.get().title_icon; }
    void set_background_image(std::shared_ptr<gl::texture> image) { more_.edit().background_image = std::move(image); }
    std::shared_ptr<gl::texture> get_background_image() const { return more_.get().background_image; }
    // A left press on a title-bar button sets its flag, the release clears it.
    title_button_flags& get_title_button_flags() { return title_button_pressed_; }
    slider* get_horizontal_scroll_slider() const { return h_scroll_slider(); }
    slider* get_vertical_scroll_slider() const { return v_scroll_slider(); }
    bool is_h_scrolling() const { return h_scrolling_; }
    // The hidden share of the content's width: 0 when it is not scrolled sideways or all in view.
    double get_h_scroll_ratio() const;
    bool is_v_scrolling() const { return v_scrolling_; }

    // Title bar width from the label: label width + 40 (never below 0), only with a title bar.
    void compute_title_width();
    // Refreshes the title bar width, then the minimum size becomes the title bar's size (0 x 0
    // without one) with room for a horizontal scroll bar below.
    void fit_min_size_to_title_bar();
    // Every child's scroll offset from the sliders in use.
    void compute_scroll_offsets();
    void create_horizontal_scroll_slider();
    void create_vertical_scroll_slider();
    // Vertical scrolling: the slider takes v (limited to its range), the children follow.
    // Nothing without a vertical slider in use.
    void set_scroll_position(double v);
    // The current vertical shift of the content (0 or negative).
    int get_vertical_scroll_offset() const;
    // Scrolls a list-like container one row pitch towards row n when that row is out of view.
    static void ensure_row_visible(container* list, int row, int row_height, int spacing);
    // This container or the nearest ancestor with a vertical slider in use; null when none.
    container* get_scrollable_parent();
    // Hides or shows the fold items; without any, the container stops being foldable.
    void toggle_folded();
    void set_foldable(bool foldable) { foldable_ = foldable; }
    bool is_foldable() const { return foldable_; }
    bool is_folded() const { return folded_; }
    void set_fold_items(std::vector<item*> fold_items) { more_.edit().fold_items = std::move(fold_items); }
    // Saves the size and content size of every nested container without automatic size, to
    // return to after a maximised window is restored.
    void store_child_sizes();
    // What maximising saves of the container itself: position, size and content size.
    void save_size_for_restore();
    // Back to the saved position (absolute) and, for this container and every nested container
    // without automatic size, the saved sizes; none stays maximised.
    void restore_saved_sizes();
    std::optional<vec2i> get_saved_position() const { return more_.get().old_position; }
    std::optional<vec2i> get_saved_size() const { return more_.get().old_size; }
    std::optional<vec2i> get_saved_content_size() const { return more_.get().old_container_size; }

    // On the resize grip in the bottom-right corner (only when resizable).
    bool is_on_resize_grip(vec2i point) const;

    // Draws the container at the origin into a PNG file of its size named prefix + "_" + the
    // label made safe for a file name + ".png". A failure is logged.
    void save_screenshot(const std::string& prefix) override;

protected:
    // The scissor narrowed to a container's content rectangle (inside the margin, below the
    // title bar, beside the scroll sliders) for the scope of one draw, within the scissor around
    // it unless the container is unclipped. The scissor around it comes back at the end.
    class content_clip {
    public:
        content_clip(const container& owner, vec2i position);
        ~content_clip();
        content_clip(const content_clip&) = delete;
        content_clip& operator=(const content_clip&) = delete;
        // The rectangle does not meet the clip around it: nothing inside is drawn.
        bool is_empty() const { return empty_; }

    private:
        scissor_state saved_;
        bool empty_ = true;
    };

    // What one container_draw works out once for all its steps.
    struct draw_context {
        vec2i at;                     // the drawing position
        float alpha = 1;              // handed to the draw
        float container_alpha = 1;    // the smaller of that and alpha_
        float title_alpha = 1;        // alpha while shown, else the container alpha
        bool front = false;           // the foreground top container or the top box
        int title_height = 0;
    };

    void init_vertex_arrays() override;
    // Fades alpha_ in or out over 300 ms from the last visibility change, widens the title bar
    // to the width, then container_draw.
    void on_draw(vec2i position, float alpha) override;
    // The last top container while no box is up, or the top box.
    bool is_front() const;
    void draw_background(const draw_context& c);
    // The background from `top_left` down to the container's bottom with corners rounded by
    // 0.15 of the width, in the colour: the look of skin type 207.
    void draw_rounded_background(vec2i top_left, const std::array<float, 4>& colour) const;
    // The part of the title bar that the background leaves out above it.
    int title_bar_half() const;
    void draw_scroll_sliders(const draw_context& c);
    void draw_frame(const draw_context& c);
    void draw_title_bar(const draw_context& c);
    void draw_title_buttons(const draw_context& c);
    // One title-bar button `offset` pixels left of the title bar's right end; darker while
    // pressed and under the pointer.
    void draw_skin_element(const draw_context& c, int skin_type, int state, bool pressed, int offset);
    void draw_resize_grip(const draw_context& c);
    // The first four vertices of the list: a strip over the container at `position`, `inset`
    // pixels in at the sides, from the middle of the title bar down, all in one colour.
    void fill_colored_strip(vertex_list<vertex_c4f_v2f>& list, vec2i position, int inset,
                            const std::array<float, 4>& colour) const;
    // The pointer in this container's coordinates.
    vec2i pointer_in_container() const;

    // The pointer steps of mouse_event, each true when it consumed the event.
    using title_button = bool title_button_flags::*;
    // The title-bar button at a local point, null when none: from the right end, close,
    // maximise, minimise, help and fold, those the container has.
    title_button title_button_at(vec2i local) const;
    bool is_in_title_bar(vec2i local) const;
    bool scroll_by_wheel(int action);
    bool press_by_mouse(const mouse_info& info);
    bool double_click_by_mouse(const mouse_info& info);
    // Restores a minimised container, else minimises it, and says which with its event.
    void flip_minimised();
    bool release_by_mouse(const mouse_info& info);
    bool move_with_button(const mouse_info& info);
    void run_title_button(title_button button, const mouse_info& info);
    void resize_by_mouse(const mouse_info& info);
    vec2i snap_position(vec2i at) const;
    // The drag of the container starts from where it stands now.
    void start_drag();
    // What the container did not take goes to the application, unless it is resizing.
    void deliver_unconsumed(const mouse_info& info) const;
    friend class item;

    // Lays the children out, then offsets them by the scroll sliders.
    void compute_size() override;

    // Ordered by id, then by address: insertion and removal are logarithmic however many items
    // share an id.
    struct index_order {
        using is_transparent = void;
        bool operator()(const std::pair<int, item*>& a, const std::pair<int, item*>& b) const {
            return a.first != b.first ? a.first < b.first : std::less<item*>()(a.second, b.second);
        }
        bool operator()(const std::pair<int, item*>& a, int id) const { return a.first < id; }
        bool operator()(int id, const std::pair<int, item*>& b) const { return id < b.first; }
    };
    using id_index = std::set<std::pair<int, item*>, index_order>;
    // The stand-ins are found by id and never in order: a hash node is half a tree node, and a
    // large table holds tens of thousands of them in each ancestor.
    using stand_in_index = std::unordered_map<int, std::unordered_set<item*>>;
    // Both in one record: a container of a large table that holds no id pays one pointer.
    struct id_indexes {
        id_index by_id;
        // The items standing in for parts they make on demand, by the parts' id.
        stand_in_index stand_ins;
    };

    // The item lies in the open pop-up that an item of this container opened.
    bool is_in_own_pop_up(const item* candidate) const;
    // Of the items with invalid_id, that string id and a matching type, the one at the lowest
    // address: the answer must not depend on where in the tree they stand.
    item* lowest_with_str_id_only(const std::string& str_id, int type);
    // Every item of the type in the subtree, this container included, in tree order; with
    // `make_parts`, items that make their parts on first use make those that could be of it.
    void collect_items_by_type(int type, bool make_parts, std::vector<item*>& found);
    // The subtree of a child into this index, and out of it.
    void register_item(item* child);
    void unregister_item(item* child);
    // The one entry of an item, under the key it is registered with: its id, or the deferred id
    // of the parts it stands in for.
    void index_insert(item* entry);
    void index_erase(item* entry);
    // Takes the entry out of the stand-ins; whether it was there.
    static bool erase_stand_in(stand_in_index& stand_ins, const std::pair<int, item*>& key);
    // Has the container and the items that stand in under `id` make their parts, where one
    // could answer a lookup for `type`, so that the id index holds everything under that id.
    void make_parts_deferred_under(int id, int type) const;
    // The same for the items below that hold `str_id` for their parts.
    void make_parts_deferred_with(const std::string& str_id, int type);
    // The candidate is this container or one of its ancestors: inserting it here makes a cycle.
    bool is_self_or_ancestor(const item* candidate) const;
    // Refuses, with an assertion, an item whose insertion would make a cycle.
    bool accepts_child(const item* child) const;
    // Unlinks a child at a position: unregistered, parent cleared, deleted when asked.
    void detach_child_at(size_t index, bool destroy);
    std::unique_ptr<slider> make_scroll_slider(bool vertical);
    void scroll_bar_layout(int menu_height);
    void place_scroll_sliders(int menu_height);
    // `top`: where the first row starts, below the title bar, the menu bar and the margin.
    void place_grid(int64_t top, const std::vector<item*>& placed);
    int menu_height() const;
    // The room a loaded title icon takes: the label height + 5, else 0.
    int title_icon_room() const;

    // Few containers have a menu bar or scroll bars: they live in the extras.
    const std::shared_ptr<menu>& held_menu() const { return more_.get().menu_bar; }
    slider* h_scroll_slider() const { return more_.get().h_scroll_slider.get(); }
    slider* v_scroll_slider() const { return more_.get().v_scroll_slider.get(); }

    // Ordered by size, so that the many small containers of a large table carry no padding.
    std::vector<item*> items_;
    // Made on the first entry: most containers hold nothing with an id.
    on_demand<id_indexes> indexes_;
    on_demand<container_extras> more_;
    // Background quad, rewritten every frame.
    vertex_list<vertex_c4f_v2f> background_array_;
    // Shared with the containers of the same one (both colours of the pair): a table's
    // thousands of containers hold one record.
    shared_colors background_color_;
    vec2i content_size_;
    vec2i title_bar_size_{0, default_item_height};
    vec2i scroll_bar_size_{16, 16};
    vec2i child_alignment_{0, 1};
    float alpha_ = 1.0f;
    int margin_ = 2;
    int spacing_ = 2;
    int close_skin_type_ = 12;
    int h_scroll_policy_ = scroll_when_needed;
    int v_scroll_policy_ = scroll_when_needed;
    int layout_mode_ = layout_vertical;
    int resize_grip_corner_ = placement_bottom_right;
    bool title_bar_visible_;
    bool fixed_;
    bool close_button_;
    bool minimise_button_;
    bool minimised_ = false;
    bool maximise_button_ = false;
    bool maximised_ = false;
    bool help_button_ = false;
    bool ms_flag_ = false;
    bool resizable_ = false;
    bool dragging_ = false;
    bool h_scrolling_ = false;
    bool v_scrolling_ = false;
    title_button_flags title_button_pressed_;
    bool folded_ = false;
    bool foldable_ = false;
    bool draw_frame_ = false;
    bool frame_in_background_color_ = false;
    bool unclipped_ = false;
    bool title_editable_ = false;
    bool title_editor_open_ = false;
    bool hide_on_focus_loss_ = false;
    bool flat_title_bar_ = false;
    bool resizing_ = false;
    bool grip_hovered_ = false;
};

}  // namespace kelm::velg
