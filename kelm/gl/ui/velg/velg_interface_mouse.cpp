// The interface's pointer entries: the window point becomes the workspace pointer, a press
// focuses the item under it, and the whole press sequence then goes to that item and up its
// parents. Hover, the wheel, workspace navigation with alt, the menus and the right-click menu
// are decided here. Any handler may delete items, its own container included: every walk asks
// before each call whether its next item still lives.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/item_watch_list.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/timing/clock.h"

namespace kelm::velg {
namespace {

// A right press and release closer than this on both axes is a click that opens the menu.
constexpr int right_click_slack = 4;
// One wheel notch changes the zoom by this much; it is also the width of the band around 1 inside
// which zoom_step_at snaps to exactly 1.
constexpr float zoom_step = 0.1f;
// Pixels of vertical movement of an alt + middle drag per unit of zoom.
constexpr double navigation_zoom_pixels = 200.0;

vec2i minus(vec2i a, vec2i b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

// The signal gets the raw window point, button and action, even for input that
// store_button_and_action then rejects. What follows goes to exactly one branch, and their order
// sets the priority: a wheel turn is never taken as a drag or navigation step, and a running drag
// keeps a press from starting navigation.
bool velg_interface::on_mouse(int x, int y, int button, int action) {
    check_gui_thread();
    read_pointer(x, y);
    mouse_signal_.emit(mouse_data(x, y, workspace_width_, workspace_height_, button, action, 0, "", mouse_info_.ctrl,
                                  mouse_info_.alt, mouse_info_.shift));
    if (!store_button_and_action(button, action)) return false;
    // Hover is refreshed before the release is dispatched, so an item sees mouse_in or mouse_out
    // ahead of the release itself.
    if (mouse_info_.action == mouse_release) {
        get_backend().show_cursor();
        update_hover(false);
    }
    bool result = false;
    if (is_wheel_action(action) && mouse_info_.alt && wheel_zoom_enabled_) {
        zoom_step_at(window_position_, action);
        result = true;
    } else if (is_wheel_action(action)) {
        result = dispatch_wheel();
    } else if (drag_active_) {
        result = track_drag();
    } else if (navigation_enabled_ && mouse_info_.alt && action == mouse_press &&
               (button == mouse_button_middle || button == mouse_button_right)) {
        // Claiming the press here keeps it from the items; the moves and the release that follow
        // reach navigation_step through navigating_.
        start_navigation();
        result = true;
    } else if (navigating_) {
        result = navigation_step();
    } else {
        result = dispatch_to_focus();
    }
    deliver_queued_mouse_data();
    process_events();
    return result;
}

void velg_interface::on_mouse_hover(int x, int y) {
    check_gui_thread();
    read_pointer(x, y);
    mouse_signal_.emit(mouse_data(x, y, workspace_width_, workspace_height_, mouse_button_none, mouse_hover_move, 0,
                                  "", mouse_info_.ctrl, mouse_info_.alt, mouse_info_.shift));
    // Written directly, without store_button_and_action: a hover ends any press sequence, so the
    // next press is accepted whatever its button. This is also the one action under which
    // draw_tooltip leaves the tooltip up.
    mouse_info_.action = mouse_hover_move;
    update_hover(false);
    process_events();
}

void velg_interface::read_pointer(int x, int y) {
    const key_modifier_state keys = get_backend().modifier_keys();
    mouse_info_.ctrl = keys.control;
    mouse_info_.alt = keys.alt;
    mouse_info_.shift = keys.shift;
    window_position_ = {x, y};
    const vec2i position = window_to_drawing(window_position_, true);
    // Compared with the previous report, so a jitter of one unit on either axis neither restarts
    // the tooltip's rest time nor lets it be built for another item. The new position is stored
    // below in any case.
    if (std::abs(position.x - mouse_info_.position.x) > 1 || std::abs(position.y - mouse_info_.position.y) > 1) {
        last_move_time_ = static_cast<double>(get_time_ms());
        tooltip_shown_ = false;
    }
    unzoomed_position_ = window_to_drawing(window_position_, false);
    mouse_info_.position = position;
}

// Folds one report into mouse_info_ and returns false when it must be ignored. A negative button
// or a wheel action names no button of its own, so the stored one stays: after a left press, a
// move reported with button -1 and action -1 becomes a left-button mouse_drag_move.
bool velg_interface::store_button_and_action(int button, int action) {
    const int stored = button < 0 || is_wheel_action(action) ? mouse_info_.button : button;
    // A second button during a press sequence is ignored.
    if (mouse_info_.action != mouse_release && mouse_info_.action != mouse_hover_move && stored != mouse_info_.button)
        return false;
    mouse_info_.button = stored;
    switch (action) {
        case mouse_press:
            // Kept in window pixels because navigation measures its drag from here while pan and
            // zoom change. A double click skips this line and sets only the down positions.
            press_window_position_ = window_position_;
            [[fallthrough]];
        case mouse_double_click:
            mouse_info_.action = action;
            mouse_info_.down_position = mouse_info_.position;
            unzoomed_down_position_ = unzoomed_position_;
            break;
        case mouse_release:
        case mouse_wheel_forward:
        case mouse_wheel_backward: mouse_info_.action = action; break;
        case -1:
        case mouse_drag_move: mouse_info_.action = mouse_drag_move; break;
        default: break;
    }
    return true;
}

// The wheel goes to the item under the pointer, not to the focused one. With a pop-up open, items
// outside it get nothing and the turn is reported as unclaimed.
bool velg_interface::dispatch_wheel() {
    item* hit = get_item_under_mouse({false, true, true});
    if (hit && active_pop_up_ && !active_pop_up_->contains_item(hit)) hit = nullptr;
    if (!hit) {
        deliver_unclaimed();
        return false;
    }
    // Both flags on: the turn climbs past disabled items and past those that do not use it, so a
    // parent can take what its child left.
    return walk_mouse_event(hit, true, true).consumed;
}

// Only a press looks for an item; it moves the focus, and later moves and the release follow the
// focus wherever the pointer goes.
bool velg_interface::dispatch_to_focus() {
    if (mouse_info_.action == mouse_press) {
        const bool containers_only = mouse_info_.alt && !mouse_info_.ctrl;
        const hit_test_options options{containers_only, !containers_only, true};
        item* hit = get_item_under_mouse(options, true);
        // A press outside the pop-up closes it. The events that causes run at once, and the hit
        // test is repeated because what lies under the pointer may have changed.
        if (active_pop_up_ && !active_pop_up_->contains_item(hit)) {
            set_active_popup(nullptr);
            process_events();
            hit = get_item_under_mouse(options, true);
        } else {
            const item_watch_list found({hit});
            process_events();
            hit = found.at(0);
        }
        set_focus(hit);
    }
    bool result = false;
    // A slider keeps getting its events directly even in menu mode; other focused items fall under
    // the menu rules then.
    if (focused_item_ && (!menu_mode_ || focused_item_->get_type() == type_id::slider))
        result = walk_mouse_event(focused_item_, false, false).consumed;
    else if (menu_mode_)
        result = apply_menu_rules();
    else
        deliver_unclaimed();
    // Comes after the dispatch, so the item has handled the release before its menu opens.
    open_contextual_menu_on_right_click();
    return result;
}

// Offers the event to start and then its parents. With consumers_only, the walk ends at an item
// that consumes, and one consumer makes the result true. Without it, the first item ends the walk
// unless it forwards mouse events, and the last enabled item asked decides: a forwarding child
// that returns true under a parent that returns false gives false. pass_disabled skips disabled
// items instead of letting them end the walk. stopped stays false when the chain runs out.
velg_interface::walk_result velg_interface::walk_mouse_event(item* start, bool pass_disabled, bool consumers_only) {
    const item_watch_list alive = item_watch_list::parent_chain(start);
    walk_result walk;
    for (size_t n = 0; n < alive.size(); ++n) {
        item* target = alive.at(n);
        if (!target) break;
        bool consumed = false;
        if (target->is_enabled()) {
            consumed = target->mouse_event(mouse_info_for(*target));
            if (consumers_only)
                walk.consumed = walk.consumed || consumed;
            else
                walk.consumed = consumed;
            // The handler may have deleted the item (with its container).
            if (!(target = alive.at(n))) {
                walk.stopped = true;
                return walk;
            }
        } else if (pass_disabled) {
            continue;
        }
        const bool ends = consumers_only ? consumed : true;
        if (ends && !target->get_forward_mouse_events()) {
            walk.stopped = true;
            return walk;
        }
    }
    return walk;
}

// Built anew for each item of a walk, since local depends on the item: a pointer at (120, 80) over
// an item at (100, 50) gives local (20, 30).
mouse_info velg_interface::mouse_info_for(const item& target) const {
    mouse_info record = mouse_info_;
    // Items outside the workspace are drawn unzoomed: they see the window-scaled pointer.
    if (!target.is_in_workspace()) {
        record.position = unzoomed_position_;
        record.down_position = unzoomed_down_position_;
    }
    const vec2i origin = target.get_absolute_position();
    record.local = minus(record.position, origin);
    record.down_local = minus(record.down_position, origin);
    return record;
}

bool velg_interface::is_in_open_menu(const item* candidate) const {
    return (active_pop_up_ && active_pop_up_->contains_item(candidate)) ||
           (open_menu_ && open_menu_->contains_item(candidate));
}

void velg_interface::leave_menu_mode(bool close_pop_up) {
    if (open_menu_) open_menu_->show();
    if (close_pop_up) set_active_popup(nullptr);
    menu_mode_ = false;
}

bool velg_interface::apply_menu_rules() {
    switch (mouse_info_.action) {
        case mouse_press:
        case mouse_double_click:
            if (!focused_item_) {
                leave_menu_mode(false);
                return false;
            }
            // The pop-up need not be closed here: for a press, dispatch_to_focus has already
            // closed one that does not contain the hit.
            if (!is_in_open_menu(focused_item_)) leave_menu_mode(false);
            // Leaving the menu may have taken the focused item with it.
            return focused_item_ && walk_mouse_event(focused_item_, false, false).consumed;
        case mouse_drag_move: update_hover(true); return false;
        case mouse_release: {
            // The item under the pointer counts here, not the focused one, so a press on one entry
            // can be dragged to another and released there to choose it.
            item* hit = get_item_under_mouse({false, true, true});
            walk_result walk;
            if (hit && is_in_open_menu(hit)) walk = walk_mouse_event(hit, false, false);
            // A release on an entry that did not take it keeps the menu open.
            if (!walk.stopped || walk.consumed) leave_menu_mode(true);
            return walk.consumed;
        }
        default: return false;
    }
}

void velg_interface::update_hover(bool menu_only) {
    item* hit = get_item_under_mouse({false, true, true});
    if (hit && (!hit->is_enabled() || (menu_only && !is_in_open_menu(hit)))) hit = nullptr;
    // Stored before mouse_out runs, so that an item deleted by that handler can still clear the
    // pointer to itself.
    item* previous = std::exchange(hovered_item_, hit);
    const item_watch_list watched({hit});
    if (previous && previous != hit) previous->mouse_out();
    // A dying item clears itself from hovered_item_; mouse_out may have deleted the new one.
    if (!(hit = watched.at(0))) return;
    // Called on every update, also when the item has not changed, so it keeps receiving the
    // current local point.
    hit->mouse_in(mouse_info_for(*hit).local);
}

void velg_interface::zoom_step_at(vec2i window_point, int action) {
    const float before = zoom_;
    const float stepped = action == mouse_wheel_backward ? zoom_ + zoom_step : zoom_ - zoom_step;
    navigating_ = true;
    set_zoom(stepped);
    // Where the window point lies in the workspace before and after, with the old pan: the pan
    // takes the difference. The shift by the pan is the same for both and drops out.
    const auto [old_x, old_y] = unscaled_window_point(window_point.x, window_point.y, before);
    // Uses zoom_ rather than stepped, so the pan matches whatever value set_zoom stored. If the
    // point maps to x 200 before and 220 after, pan_.x grows by 20.
    const auto [new_x, new_y] = unscaled_window_point(window_point.x, window_point.y, zoom_);
    pan_.x += static_cast<int>(static_cast<float>(new_x - old_x));
    pan_.y += static_cast<int>(static_cast<float>(new_y - old_y));
    // Snapping stops rounding from repeated steps leaving the zoom just off 1: 1.04 becomes
    // exactly 1, and navigation ends.
    if (zoom_ >= 0.1f && std::fabs(zoom_ - 1.0f) < zoom_step) {
        zoom_ = 1.0f;
        navigating_ = false;
    }
}

void velg_interface::start_navigation() {
    set_focus(get_item(0, 0));
    if (active_pop_up_) set_active_popup(nullptr);
    dismiss_contextual_menu();
    navigation_start_pan_ = pan_;
    navigation_start_zoom_ = zoom_;
    navigating_ = true;
}

// Each step is computed from the values saved at the press, so errors do not add up. Starting at
// zoom 1, a middle drag of 100 pixels towards larger y gives 100 / 200 + 1 = 1.5. Without alt
// nothing moves, but the mode lasts until the release.
bool velg_interface::navigation_step() {
    const bool alt = mouse_info_.alt;
    if (alt && mouse_info_.button == mouse_button_middle) {
        const double moved = window_position_.y - press_window_position_.y;
        set_zoom(static_cast<float>(moved / navigation_zoom_pixels + navigation_start_zoom_));
    } else if (alt && mouse_info_.button == mouse_button_right) {
        const vec2i moved = minus(window_position_, press_window_position_);
        pan_ = {navigation_start_pan_.x + moved.x, navigation_start_pan_.y + moved.y};
    }
    if (mouse_info_.action == mouse_release) navigating_ = false;
    return alt;
}

void velg_interface::open_contextual_menu_on_right_click() {
    const vec2i moved = minus(mouse_info_.position, mouse_info_.down_position);
    // The limit is exclusive: a shift of 3 on both axes still opens the menu, 4 on either does
    // not. The focus is tested here because the release handler may have cleared it.
    if (mouse_info_.action != mouse_release || mouse_info_.button != mouse_button_right ||
        std::abs(moved.x) >= right_click_slack || std::abs(moved.y) >= right_click_slack || !focused_item_)
        return;
    // The item keeps its menu alive while the menu opens.
    if (const std::shared_ptr<contextual_menu> menu = focused_item_->get_contextual_menu())
        open_contextual_menu(menu.get());
}

void velg_interface::open_contextual_menu(contextual_menu* menu) {
    if (!menu) return;
    const vec2i far_corner = get_window_far_corner(false);
    vec2i at = mouse_info_.position;
    // Pushes the menu back by its overhang: at x 950 with width 100 and a corner at 1000 it opens
    // at 900.
    if (at.x + menu->get_width() > far_corner.x) at.x = far_corner.x - menu->get_width();
    if (at.y + menu->get_height() > far_corner.y) at.y = far_corner.y - menu->get_height();
    menu->set_position(at.x, at.y);
    if (focused_item_) menu->set_context_recursive(focused_item_->get_id(), focused_item_->get_str_id());
    menu->send_action_event();
    set_active_popup(menu);
    menu_mode_ = true;
    // From here is_in_open_menu goes by the active pop-up alone.
    open_menu_ = nullptr;
}

vec2i velg_interface::get_window_far_corner(bool in_workspace) {
    set_scale(scale_);
    return window_to_drawing({workspace_width_, workspace_height_}, in_workspace);
}

// Unlike leave_menu_mode this also forgets open_menu_; closing the active pop-up is left to the
// caller.
void velg_interface::dismiss_contextual_menu() {
    menu_mode_ = false;
    if (open_menu_) open_menu_->show();
    open_menu_ = nullptr;
}

// Reports workspace coordinates, unlike mouse_signal_. The control and shift values given here are
// overwritten on delivery.
void velg_interface::deliver_unclaimed() {
    deliver_mouse_data(mouse_data(mouse_info_.position.x, mouse_info_.position.y, workspace_width_, workspace_height_,
                                  mouse_info_.button, mouse_info_.action, no_item_mouse_id, "", false, false, false));
}

void velg_interface::deliver_mouse_data(const mouse_data& record) {
    queue_mouse_data(record);
    deliver_queued_mouse_data();
}

void velg_interface::deliver_queued_mouse_data() {
    // The queue is emptied first, so a callback may queue further records without disturbing this
    // loop; they wait for the next delivery. Without a callback the records are dropped.
    std::vector<mouse_data> pending = std::exchange(mouse_data_queue_, {});
    const key_modifier_state keys = get_backend().modifier_keys();
    for (mouse_data& queued : pending) {
        // The alt field keeps what it was built with.
        queued.ctrl = keys.control;
        queued.shift = keys.shift;
        if (!mouse_callback_) continue;
        // A copy runs: the callback may replace itself while it runs.
        const std::function<void(mouse_data&)> callback = mouse_callback_;
        callback(queued);
    }
}

void velg_interface::set_mouse_position(vec2i window_point) { get_backend().set_pointer_position(window_point); }

}  // namespace kelm::velg
