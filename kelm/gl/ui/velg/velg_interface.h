#pragma once
// velg_interface: the toolkit's one process-wide object. It owns the top containers (the
// windows of the workspace) and the stack of message boxes, knows the focused item, the open
// pop-up and whether a modal box is up, finds items by id (with a cache from item id to top
// container), keeps the workspace geometry and the interface colours, queues and dispatches
// events to the application's callback, and records events that carry undo and redo copies as
// undo actions. GUI thread only: a debug build asserts the owning thread at its entry points.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/backend.h"
#include "kelm/gl/ui/velg/drag_data.h"
#include "kelm/gl/ui/velg/event.h"
#include "kelm/gl/ui/velg/font_text.h"
#include "kelm/gl/ui/velg/key_binding.h"
#include "kelm/gl/ui/velg/mouse_data.h"
#include "kelm/gl/ui/velg/painter.h"
#include "kelm/gl/ui/velg/skin.h"
#include "kelm/gl/ui/velg/velg_loader.h"
#include "kelm/gl/ui/velg/velg_types.h"
#include "kelm/log.h"
#include "kelm/signal.h"
#include "kelm/undo_manager.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

class container;
class contextual_menu;
class item;
class item_watch_list;
class menu;
class message_box;
class pop_up_widget;
class widget;
struct hit_test_options;

// A display's rectangle in window pixels, or its image in the workspace.
struct display_area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const display_area&) const = default;
};

class velg_interface : public undoable_object {
public:
    // Made on first use, under a process-wide lock.
    static velg_interface& instance();
    // The interface when one exists, else null: what items that may outlive it ask.
    static velg_interface* existing();
    // Deletes the interface with everything it owns, and the process-wide last key with it (the
    // next press of any key is a press, not a repeat); the next instance() makes a fresh one.
    // Tests start from a clean toolkit with it.
    static void destroy_instance();

    velg_interface(const velg_interface&) = delete;
    velg_interface& operator=(const velg_interface&) = delete;

    std::string get_undo_client_name() const override;
    std::unique_ptr<undo_action> make_undo_action(const undo_action& action) override;
    // Replays the event of the action's undo state on the item it names.
    void apply_undo_action(const undo_action& action) override;

    // Top containers: vector order is drawing order, the last one is in the foreground.
    // A registered container is only shown; a new one goes to y = 16, absolute, last.
    void add_top_container(container* top);
    // Deletes it first when `destroy` is set; an unregistered container is ignored.
    void remove_top_container(container* top, bool destroy);
    void set_foreground_container(container* top);
    void set_foreground_container_by_id(int id);
    // Id of the first top container holding the item; -1 when none does.
    int get_top_container_id(int item_id);
    const std::vector<container*>& get_top_containers() const { return top_containers_; }

    // Takes ownership. Closes the open menu, gives the box the focus, closes the open pop-up,
    // takes its modal flag and, with `centre`, places it in the middle of the workspace. A box
    // already on the stack moves to the top.
    void push_message_box(message_box* box, bool centre);
    // Takes a box off the stack, deleting it when `destroy` is set (a box that is not on the
    // stack is not the interface's: nothing happens to it). When it was the top box while
    // a modal box was up, the box below takes over: the modal flag becomes its flag (false when
    // none is left) and it receives the focus. The one way off the stack: the frame pass, a box
    // deleted directly and a box pushed again all go through it.
    void remove_pop_up(message_box* box, bool destroy);
    const std::vector<message_box*>& get_pop_ups() const { return pop_ups_; }
    bool is_modal() const { return modal_; }
    // Hides the open pop-up (telling its owner with kind 23), then opens this one (or none).
    void set_active_popup(pop_up_widget* pop_up);
    pop_up_widget* get_active_popup() const { return active_pop_up_; }

    // Items by id; a type of 0 matches every type, invalid_id finds nothing.
    item* get_item(int id, int type);
    item* get_item_by_str_id(int id, const std::string& str_id, int type);
    std::vector<item*> get_items(int id, int type);
    bool check_item_type(const item* candidate, int type) const;

    // A key from the window: 1 going down (each auto-repeat too), 3 going up. Tracks the
    // modifiers, runs the built-in shortcuts, then offers the key to the focused item and up
    // its ancestors (through pop-up and widget owners), to the foreground top container, to the
    // global bindings, and lets Escape close the open pop-up. True when something took it.
    bool on_key(int virtual_key, int& raw_key_state);
    // A typed character for the focused item and up its parents; nothing during a drag.
    bool on_char(char character);
    // The bindings of an item, a top container or a pop-up owner by its id.
    void add_owner_key_binding(int owner_id, const key_binding& binding) {
        key_bindings_.add_owner_key_binding(owner_id, binding);
    }
    key_modifier_state get_tracked_modifiers() const { return {ctrl_down_, alt_down_, shift_down_}; }

    // Refused when the item has the focus already, or when it is null while a modal box is up.
    bool set_focus(item* target);
    item* get_focused_item() const { return focused_item_; }
    // Moves the focus without the modal rule (foreground changes, pop-ups, dying items).
    void give_focus_directly(item* target);

    item* get_hovered_item() const { return hovered_item_; }
    void set_hovered_item(item* hovered) { hovered_item_ = hovered; }
    item* get_drop_target() const { return drop_target_; }
    void set_drop_target(item* target) { drop_target_ = target; }
    // False while a drag is under way; otherwise the drag starts with a copy of the record.
    bool begin_drag(const drag_data& drag);
    bool is_drag_active() const { return drag_active_; }
    bool is_drop_accepted() const { return drop_accepted_; }
    // The last payload; kept after its drag ends until the next one starts.
    const drag_data& get_drag_data() const { return drag_data_; }
    // The mouse entry hands every press, release, double-click and move with a button held to
    // this while a drag is active (mouse_info_ holds the pointer and the action): a move makes the
    // nearest accepting item under the pointer the drop target, a release drops onto it and ends
    // the drag. Always false: the drag consumes nothing an item would see.
    bool track_drag();
    // The key entry calls this for every key while a drag is active: the target sees the payload
    // again at the pointer, so a modifier changes at once what it would do with the drop.
    void refresh_drop_target();

    // Called by dying items: clears every pointer to the item, drops the callback events it sent
    // and clears it from every watch list; true when it had the focus.
    bool forget_item(const item* dying);
    // Watch lists register themselves while they live (item_watch_list).
    void watch(item_watch_list* list) { watch_lists_.push_back(list); }
    void unwatch(const item_watch_list* list);
    // Called by a dying top container: it leaves the lists without being deleted again.
    void forget_top_container(const container* dying);

    void set_workspace_size(int width, int height);
    int get_workspace_width() const { return workspace_width_; }
    int get_workspace_height() const { return workspace_height_; }
    // At least 1; recomputes the centring offset.
    void set_scale(float scale);
    float get_scale() const { return scale_; }
    // Kept only within 0.5 to 4.
    void set_zoom(float zoom);
    float get_zoom() const { return zoom_; }
    void set_pan(int x, int y) { pan_ = {x, y}; }
    vec2i get_pan() const { return pan_; }
    vec2i get_centre_offset() const { return centre_offset_; }
    void set_navigation_enabled(bool enabled) { navigation_enabled_ = enabled; }
    bool is_navigation_enabled() const { return navigation_enabled_; }
    void set_snap_distance(int pixels) { snap_distance_ = pixels; }
    int get_snap_distance() const { return snap_distance_; }
    // Where a workspace point shows in the window (with the extra pixel of a scaled view), and
    // the way back (truncated toward zero before the shift by pan and centring offset).
    vec2i workspace_to_window(vec2i point) const;
    vec2i window_to_workspace(vec2i point) const;
    // The same for an item's drawing point: items outside the workspace take the display scale
    // alone, without zoom and pan.
    vec2i item_to_window(vec2i point, bool in_workspace) const;
    vec2i window_to_drawing(vec2i point, bool in_workspace) const;
    // The scissor narrowed to an item's drawing rectangle from `first` to `last`, within
    // `around` (the whole window when that is off); none when nothing of the rectangle shows.
    std::optional<scissor_state> narrowed_scissor(const scissor_state& around, vec2i first, vec2i last,
                                                  bool in_workspace) const;

    // F3: every top container is moved, without an event, so that its left and top edges are
    // not above or left of the workspace origin and its right and bottom edges are inside the
    // part of the workspace the window shows (a container larger than that keeps its left or top
    // edge outside). The argument is not used.
    void bring_containers_into_view(bool unused);
    // Ctrl+Alt+F4 (the foreground container) and Ctrl+Alt+Shift+F4 (every top container): each
    // one with a label and a size draws itself at the origin into a PNG file in the folder
    // "screenshots" of the working folder.
    void take_screenshots(bool every);
    // Display areas the windows can be maximised onto, in window pixels.
    void set_display_areas(std::vector<display_area> areas) { display_areas_ = std::move(areas); }
    // The display area for a top container in the workspace: direction 0 the largest one, -1 and
    // +1 the one before or after the area nearest to the container. None without areas.
    std::optional<display_area> get_widget_display_rect(const container* top, int direction) const;
    // Fits a top container with a maximise button onto a display area, saving what restores it,
    // and dispatches its resize event at once.
    void maximize(container* top, int direction);
    // Gives a maximised container (and its nested fixed-size containers) back their saved
    // position and sizes, and dispatches its resize event at once.
    void restore_maximized(container* top, int direction);
    // Centres a box on the workspace (on its left quarter for the widest workspaces).
    void place_message_box(message_box* box) const;

    const rgba& get_base_color() const { return base_color_; }
    // The alternating row grey of an item among its parent's visible children that are not
    // lines: odd rows lighter; even for an item without a parent or outside that count.
    rgba get_item_background_color(const item* target) const;
    void set_highlight_color(const rgba& color) { highlight_color_ = color; }
    const rgba& get_highlight_color() const { return highlight_color_; }
    void set_accent_color(const rgba& color) { accent_color_ = color; }
    const rgba& get_accent_color() const { return accent_color_; }
    // Clamped to 0 to 1.
    void set_opacity(float opacity);
    float get_opacity() const { return opacity_; }
    const font_description& get_default_font() const { return default_font_; }
    uint64_t get_frame_count() const { return frame_count_; }

    skin& get_skin() { return skin_; }
    // With the GL context current: loads the skin images from `folder`, takes the default font
    // (asking for it once, so that it is cached) and builds the fragment programs.
    void init_skin(const std::string& folder);

    // The toolkit's fragment program: both variants are built once. Modes: 0 none bound, 1 the
    // rectangle variant, 2 the 2D variant, 3 the 2D variant set up for distance-field text; a
    // variant that did not load is never bound, which leaves mode 0.
    void init_fragment_programs();
    void enable_fragment_program(int mode);
    // The variant that samples the texture: none for null, rectangle for texel-coordinate
    // textures, else 2D. Skin images are 2D textures.
    void enable_fragment_program_for_texture(const gl::texture* texture);
    void enable_fragment_program_for_image(const skin_image* image);
    void disable_fragment_program();
    int get_program_mode() const { return program_mode_; }
    // The variant whose parameters apply_color sets; none when nothing is bound.
    std::optional<program_variant> get_current_program() const { return current_program_; }
    // Sets the GL colour (the colour's RGB times the intensity, its alpha times the alpha factor)
    // and the colour mode, intensity and brightness switch of the program: on both variants for
    // the base colour, on the current one for any other colour.
    void apply_base_color(int colorize_mode, float alpha_factor, float intensity, bool ignore_global_brightness);
    void apply_color(const rgba& color, int colorize_mode, float alpha_factor, float intensity,
                     bool ignore_global_brightness);
    // The interface brightness. The program only brightens: the bound variant gets at least 1,
    // and a lower brightness is the frame pass's darkening overlay.
    void set_brightness(float brightness);
    float get_brightness() const { return brightness_; }

    // The colour of draw_text; a widget drawing a text in another colour replaces it around the
    // call and puts it back.
    const rgba& get_text_color() const { return text_color_; }
    void set_text_color(const rgba& color) { text_color_ = color; }
    // Draws the text in the text colour with its origin (the bottom left of its line) at (x, y).
    // The cache is prepared again only when the text or the font differs from what it holds.
    void draw_text(font_text& cache, float x, float y, const std::string& text, float alpha,
                   const font_description& font);

    // The global key bindings, and the bindings a menu entry shows as its shortcut.
    void add_key_binding(const key_binding& binding) { key_bindings_.add_key_binding(binding); }
    std::vector<key_binding> get_key_bindings_for_target(int id) const {
        return key_bindings_.get_key_bindings_for_target(id);
    }
    const key_binding_table& get_key_bindings() const { return key_bindings_; }

    void set_event_callback(std::function<void(event&)> callback) { event_callback_ = std::move(callback); }
    void set_mouse_callback(std::function<void(mouse_data&)> callback) { mouse_callback_ = std::move(callback); }

    // The raw record of every mouse entry, and every key entry (virtual key, key state); each
    // signal locks its own mutex while it calls its listeners.
    signal<const mouse_data&>& get_mouse_signal() { return mouse_signal_; }
    signal<int, int>& get_key_signal() { return key_signal_; }
    const mouse_info& get_mouse_info() const { return mouse_info_; }
    mouse_info& get_mouse_info() { return mouse_info_; }

    // Makes items for widget-state tags the toolkit does not know; never null.
    velg_loader& get_loader() { return *loader_; }
    // Null puts the default loader back.
    void set_loader(std::unique_ptr<velg_loader> loader);

    // A contextual menu or a menu bar's drop-down is open; `open_menu` is that menu bar (null for a
    // contextual menu). Not owning: a dying menu is forgotten.
    bool is_menu_mode() const { return menu_mode_; }
    void set_menu_mode(bool menu_mode) { menu_mode_ = menu_mode; }
    menu* get_open_menu() const { return open_menu_; }
    void set_open_menu(menu* open) { open_menu_ = open; }

    // The interface shows its user interface; nothing clears it.
    bool is_shown() const { return shown_; }

    // One frame of the whole interface, on the GUI thread with the GL context current: the
    // queued events, then the top containers by layer (0, 1, 2), the boxes over a backdrop
    // dimmed while a modal one is up, the open pop-up, the tooltip, the drag icon and the
    // darkening of a brightness below 1. Closed boxes leave the stack here once faded out.
    void draw();
    // Pushes the projection of the workspace (zoom, pan and display scale) or, without
    // `workspace`, of the window (display scale alone), and an identity model-view.
    void push_projection(int width, int height, bool workspace);
    // The item under the pointer: the open pop-up, then the boxes from the top (only the top one
    // while a modal box is up), then the top containers by layer from the front. A visible box
    // or container under the pointer hides what lies behind it.
    // With `bring_to_front` the box or top container hit comes to the front.
    item* get_item_under_mouse(const hit_test_options& options, bool bring_to_front = false);

    // The window's pointer entries (client pixels). on_mouse takes presses, releases,
    // double-clicks, wheel steps and moves with a button held; true when an item consumed the
    // event or navigation took it. A press focuses the item under the pointer, which then
    // receives the whole press sequence (capture) with its ancestors.
    bool on_mouse(int x, int y, int button, int action);
    void on_mouse_hover(int x, int y);
    // Queues the record and hands every queued record to the application's mouse callback.
    void deliver_mouse_data(const mouse_data& record);
    // Queues the record for the end of the mouse entry: an item that reports what it did not
    // consume is still inside its handler, which the callback must not see it deleted from.
    void queue_mouse_data(const mouse_data& record) { mouse_data_queue_.push_back(record); }
    // Places the menu at the pointer inside the visible workspace and opens it as the pop-up.
    void open_contextual_menu(contextual_menu* menu);
    // The window's bottom-right corner in the drawing coordinates of an item in or outside the
    // workspace, at the zoom and pan in force: pop-ups opened there stay inside it.
    vec2i get_window_far_corner(bool in_workspace);
    void dismiss_contextual_menu();
    // Moves the pointer to a point of the window (sliders put it back while dragging).
    void set_mouse_position(vec2i window_point);
    bool is_navigating() const { return navigating_; }
    // How far the backdrop behind a modal box is dimmed: 0 to 0.7.
    float get_backdrop_fade() const { return backdrop_fade_; }
    // Built by the first frame; shows the tooltip text and image of the item the pointer rests on.
    widget* get_tooltip_widget() const { return tooltip_widget_.get(); }

    // Zoom steps by the wheel with alt held; the application switches it directly.
    bool wheel_zoom_enabled_ = true;

    // Queue a copy, stamped with the current pointer action, for the application or for a
    // private callback. Both queues are drained by process_events. A callback event dies with
    // its sender (null: it never does).
    void queue_event(const event& e);
    void queue_event_with_callback(const event& e, const std::function<void(event&)>& callback,
                                   const item* sender);
    // Delivers what waits, callback events first; an event queued while another is delivered
    // follows it at once, before those that were already waiting.
    void process_events();
    // Maximises (kind 37) or restores (kind 46) the top container it names, hands the event to
    // the application and records its undo action; events without an id are dropped.
    void dispatch_event(event e);
    // Applies the event to every item with its id and string id, and records its undo action.
    void process_event(const event& e);

private:
    velg_interface();
    ~velg_interface() override;

    // The pointer entries' steps.
    void read_pointer(int x, int y);
    // False when the event belongs to another button than the press sequence under way.
    bool store_button_and_action(int button, int action);
    bool dispatch_wheel();
    bool dispatch_to_focus();
    bool apply_menu_rules();
    bool is_in_open_menu(const item* candidate) const;
    void leave_menu_mode(bool close_pop_up);
    // The item under the pointer becomes the hovered item; `menu_only` keeps only items of the
    // open menu.
    void update_hover(bool menu_only);
    // One zoom step of the wheel about the window point.
    void zoom_step_at(vec2i window_point, int action);
    void start_navigation();
    bool navigation_step();
    void open_contextual_menu_on_right_click();
    void deliver_unclaimed();
    void deliver_queued_mouse_data();
    // The current record with the item's local points (window-scaled for items outside the
    // workspace).
    mouse_info mouse_info_for(const item& target) const;
    // Calls mouse_event on the item and up its parents while each forwards, asking before each
    // call whether the next item still lives. `pass_disabled` goes on past a disabled item (the
    // wheel), else it ends the walk; `consumers_only` stops only at an item that consumed.
    struct walk_result {
        bool consumed = false;
        bool stopped = false;  // an item ended the walk (rather than running out of parents)
    };
    walk_result walk_mouse_event(item* start, bool pass_disabled, bool consumers_only);

    // No key is down any more for on_key (destroy_instance).
    static void forget_last_key();
    // The steps of on_key.
    void track_modifiers(int virtual_key, int raw_key_state);
    bool run_builtin_shortcut(int virtual_key);
    bool offer_key_to_focus_chain(int virtual_key, int& key_state);
    bool offer_key_to_foreground(int virtual_key, int& key_state);
    bool offer_key_to_global_bindings(int virtual_key, int key_state);
    // Queues kind 6 for the binding with the tracked modifiers.
    void queue_binding_event(const key_binding& binding, int virtual_key, const std::string& string_id);

    // The undo action of an event that carries undo and redo copies (not for cue triggers).
    void record_undo_action(const event& e);
    // Runs one callback event unless its sender has died.
    static void run_callback_event(const callback_event& entry);
    // The focus goes to the target (or nowhere), whatever the losing item's handlers delete.
    bool move_focus(item* target);
    // Kinds 37 and 46: the top container named by the event is maximised or restored.
    void apply_window_state_event(const event& e);
    // Kind 9 with the container's ids and size, dispatched at once, not queued; then the
    // container, if it still lives, takes back the auto-size flag it had.
    void dispatch_resize_event(container& top, bool auto_size);
    void process_callback_events();
    void process_ordinary_events();
    void check_gui_thread() const;
    vec2i to_window(vec2i point, float zoom, vec2i pan) const;
    vec2i from_window(vec2i point, float zoom, vec2i pan) const;
    // The one inverse of the view: where a window point falls at `zoom` and the display scale,
    // unrounded and before the shift by pan and centring offset.
    std::array<double, 2> unscaled_window_point(double x, double y, float zoom) const;
    // The interface brightness, and the global brightness of the bound variant.
    void store_brightness(float brightness, float program_brightness);
    // Sets a float parameter of the variant when it is loaded.
    static void set_loaded_parameter(program_variant variant, int parameter, float value);
    // Unbinds what another mode bound, then binds the variant when it is loaded and makes it
    // current under `mode`.
    void bind_variant(program_variant variant, int mode);
    void set_color_parameters(program_variant variant, int colorize_mode, float intensity,
                              bool ignore_global_brightness) const;
    item* found_or_null(item* candidate, int type) const;
    using item_query = std::function<item*(container*)>;
    using top_match = std::function<bool(const container*)>;
    // The search shared by the lookups by id and by string id: the cached top container, then
    // a top container that is the item, the pop-ups, and every top container from the front.
    item* search_item(int id, int type, const item_query& ask, const top_match& is_match, bool cache_any_id,
                      log_throttle& warning_limit);
    // The steps of the frame pass.
    void apply_multisampling();
    // One frame's step of the backdrop fade; false when there is nothing to fade.
    bool step_backdrop_fade();
    void draw_top_containers();
    void draw_boxes_below_top();
    void draw_top_box();
    void draw_tooltip();
    // The tooltip widget: a label over an icon, hidden.
    void build_tooltip();
    // Fills the tooltip from the item's tooltip text and interface image, and shows it at the
    // pointer when it has either.
    void show_tooltip_for(const item* target);
    void draw_drag_icon();
    // The drop target follows the pointer: the nearest item under it, going up through the
    // parents, that accepts the payload; the old target is told when the drag leaves it.
    void update_drop_target();
    // The release: the target takes the drop, and the drag ends.
    void finish_drag();
    // The pointer relative to an item, as the drop protocol hands it over.
    vec2i drop_point_of(const item& target) const;
    // One top container drawn into its screenshot file at the origin, then put back.
    static void save_container_screenshot(container& top);

    static std::atomic<velg_interface*> instance_;

    uint32_t owner_thread_;
    item* focused_item_ = nullptr;
    item* hovered_item_ = nullptr;
    item* drop_target_ = nullptr;
    std::vector<container*> top_containers_;
    std::vector<message_box*> pop_ups_;
    pop_up_widget* active_pop_up_ = nullptr;
    std::map<int, int> top_container_of_id_;
    bool modal_ = false;
    bool ctrl_down_ = false;
    bool shift_down_ = false;
    uint64_t frame_count_ = 0;
    int program_mode_ = 0;
    std::optional<program_variant> current_program_;
    float color_brightness_ = 1.0f;
    float brightness_ = 1.0f;
    rgba text_color_{1, 1, 1, 1};
    float sdf_filter_size_ = 22.0f;
    bool sdf_premultiplied_ = false;
    rgba base_color_{1, 1, 1, 1};
    rgba highlight_color_{1, 1, 1, 1};
    rgba accent_color_{0, 0, 0, 1};
    float opacity_ = 1.0f;
    int snap_distance_ = 10;
    int workspace_width_ = 0;
    int workspace_height_ = 0;
    bool drag_active_ = false;
    drag_data drag_data_;
    bool navigation_enabled_ = true;
    vec2i pan_;
    float zoom_ = 1.0f;
    vec2i centre_offset_;
    float scale_ = 1.0f;
    mouse_info mouse_info_;
    vec2i window_position_;
    vec2i unzoomed_position_;
    vec2i unzoomed_down_position_;
    vec2i press_window_position_;
    bool navigating_ = false;
    vec2i navigation_start_pan_;
    float navigation_start_zoom_ = 1.0f;
    std::vector<mouse_data> mouse_data_queue_;
    bool menu_mode_ = false;
    menu* open_menu_ = nullptr;
    bool shown_ = true;
    std::unique_ptr<velg_loader> loader_;
    std::function<void(event&)> event_callback_;
    std::function<void(mouse_data&)> mouse_callback_;
    signal<const mouse_data&> mouse_signal_;
    signal<int, int> key_signal_;
    std::vector<callback_event> internal_events_;
    // The callback events being delivered: forgetting a sender reaches them too.
    std::vector<std::vector<callback_event>*> delivering_;
    std::vector<event> events_;
    std::vector<item_watch_list*> watch_lists_;
    std::vector<display_area> display_areas_;
    font_description default_font_;
    skin skin_;
    key_binding_table key_bindings_;
    float backdrop_fade_ = 0.0f;
    std::unique_ptr<widget> tooltip_widget_;
    // When the pointer last moved, in get_time_ms milliseconds; kept by the mouse entries.
    double last_move_time_ = 0.0;
    bool tooltip_shown_ = false;
    // Kept by the key entry.
    bool alt_down_ = false;
    bool drop_accepted_ = false;
    bool multisample_ = false;
    // The first frame sets multisampling whatever the last one applied.
    bool first_frame_ = true;
    bool applied_multisample_ = false;
};

}  // namespace kelm::velg
