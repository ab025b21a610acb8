// A container's pointer handling: wheel scrolling, the title-bar buttons, dragging by the title
// bar with snapping to the other windows and the workspace edges, and resizing by the grip.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

constexpr double wheel_step_share = 0.3;

// Keeps the candidate when it is strictly nearer than the best so far.
void offer(int& best, int candidate) {
    // Compares sizes but keeps the sign, which snap_position needs to know which way to shift; on
    // a tie the earlier offer stays.
    if (std::abs(candidate) < std::abs(best)) best = candidate;
}

// The whole way since the press, not since the last event, so it must be added to the position or
// size saved at the press.
vec2i pointer_way(const mouse_info& info) {
    return {info.position.x - info.down_position.x, info.position.y - info.down_position.y};
}

}  // namespace

// Returns true when the container used the event itself. Anything else is queued as data for the
// application and still reported as unused.
bool container::mouse_event(const mouse_info& info) {
    if (!is_shown()) return false;
    // A wheel turn that cannot scroll any further is not consumed and goes on to
    // deliver_unconsumed.
    if (is_wheel_action(info.action) && scroll_by_wheel(info.action)) return true;
    if (info.button == mouse_button_left) {
        bool consumed = false;
        switch (info.action) {
            case mouse_press: consumed = press_by_mouse(info); break;
            case mouse_double_click: consumed = double_click_by_mouse(info); break;
            case mouse_release: consumed = release_by_mouse(info); break;
            case mouse_drag_move: consumed = move_with_button(info); break;
            default: break;
        }
        if (consumed) return true;
    }
    deliver_unconsumed(info);
    return false;
}

void container::deliver_unconsumed(const mouse_info& info) const {
    // Nothing is queued while a resize is under way, or for a container without an id.
    if (resizing_ || id_ == invalid_id) return;
    velg_interface::instance().queue_mouse_data(mouse_data(info.local.x, info.local.y, size_.x, size_.y, info.button,
                                                           info.action, id_, str_id_, false, false, false));
}

bool container::scroll_by_wheel(int action) {
    if (!v_scrolling_ || !v_scroll_slider()) return false;
    const double v = v_scroll_slider()->get_value();
    // At either end the turn is refused, so the caller can treat it as unused.
    if ((action == mouse_wheel_forward && v <= 0) || (action == mouse_wheel_backward && v >= 1)) return false;
    const double content = content_size_.y;
    // A step scrolls by a share of the visible part.
    const double step = wheel_step_share * (1.0 - (content - size_.y) / content);
    const double next = action == mouse_wheel_forward ? v - step : v + step;
    if (next != v) {
        v_scroll_slider()->set_value(std::clamp(next, v_scroll_slider()->get_min_value(), v_scroll_slider()->get_max_value()));
        v_scroll_slider()->update_value_text();
    }
    compute_scroll_offsets();
    return true;
}

// Returns a pointer to the matching flag, which press_by_mouse sets and run_title_button compares,
// or null. Buttons fill slots from the right edge in the order of the array, and absent ones leave
// no gap. With width 300, slots of 16 and just close and help present, close takes x 285 to 299
// and help 269 to 283; the border at 284 belongs to neither.
container::title_button container::title_button_at(vec2i local) const {
    if (!title_bar_visible_ || local.y < 0 || local.y > title_bar_size_.y) return nullptr;
    const int s = scroll_bar_size_.y;
    const std::pair<bool, title_button> buttons[] = {{close_button_, &title_button_flags::close},
                                                     {maximise_button_, &title_button_flags::maximise},
                                                     {minimise_button_, &title_button_flags::minimise},
                                                     {help_button_, &title_button_flags::help},
                                                     {foldable_, &title_button_flags::fold}};
    int place = 0;
    for (const auto& [present, button] : buttons) {
        if (!present) continue;
        ++place;
        if (local.x > title_bar_size_.x - place * s && local.x < title_bar_size_.x - (place - 1) * s) return button;
    }
    return nullptr;
}

bool container::is_in_title_bar(vec2i local) const {
    return title_bar_visible_ && local.x >= 0 && local.x <= title_bar_size_.x && local.y >= 0 &&
           local.y <= title_bar_size_.y;
}

// The position is saved because move_by_mouse adds the pointer's whole way to it.
// save_size_for_restore writes the same field.
void container::start_drag() {
    dragging_ = true;
    more_.edit().old_position = position_;
}

// Alt drags from any point. Buttons are tested before the title bar, as they lie within it and a
// press on one must not start a drag.
bool container::press_by_mouse(const mouse_info& info) {
    bool consumed = false;
    if (info.alt) {
        start_drag();
        consumed = true;
    } else if (const title_button button = title_button_at(info.local)) {
        title_button_pressed_.*button = true;
        consumed = true;
    } else if (is_in_title_bar(info.local) && !fixed_) {
        start_drag();
        return true;
    }
    // Still reached after an Alt or button press. If both dragging_ and resizing_ get set,
    // move_with_button tries the drag first.
    if (!minimised_ && resizable_ && is_on_resize_grip(info.local)) {
        resizing_ = true;
        more_.edit().old_size = size_;
        consumed = true;
    }
    return consumed;
}

// On the title bar, editing goes before minimising: an editable title uses up the double click
// even when its editor is already open.
bool container::double_click_by_mouse(const mouse_info& info) {
    if (info.alt) {
        start_drag();
        return true;
    }
    if (!is_in_title_bar(info.local)) return false;
    if (title_editable_) {
        if (!title_editor_open_) open_label_editor();
        return true;
    }
    if (!minimise_button_) return false;
    flip_minimised();
    return true;
}

void container::flip_minimised() {
    if (minimised_) {
        restore();
        send_container_event(event_kind::restored);
    } else {
        minimize();
        send_container_event(event_kind::minimised);
    }
}

bool container::release_by_mouse(const mouse_info& info) {
    // Takes the flags and clears them in one step, so no pressed button survives the release,
    // whatever the action below does.
    const title_button_flags pressed = std::exchange(title_button_pressed_, {});
    // The maximise button counts only for its own action.
    const bool consumed = dragging_ || resizing_ || pressed.close || pressed.minimise || pressed.help || pressed.fold;
    dragging_ = false;
    resizing_ = false;
    // A release over a button runs it wherever the press went down.
    if (const title_button button = title_button_at(info.local)) run_title_button(button, info);
    return consumed;
}

void container::run_title_button(title_button button, const mouse_info& info) {
    if (button == &title_button_flags::close) {
        hide();
        send_container_event(event_kind::closed);
    } else if (button == &title_button_flags::maximise) {
        // The size is not changed here: the event just asks for it, with the kind chosen from the
        // current state and the press position as its data. The other buttons act first and report
        // afterwards.
        event e(get_type(), id_);
        e.event_type = maximised_ ? event_kind::restore_maximised : event_kind::maximise;
        e.string_id = str_id_;
        e.s_value = label_;
        e.a_data = info.down_position.x;
        e.b_data = info.down_position.y;
        send_event(std::move(e));
    } else if (button == &title_button_flags::minimise) {
        flip_minimised();
    } else if (button == &title_button_flags::help) {
        send_container_event(event_kind::help);
    } else if (button == &title_button_flags::fold) {
        toggle_folded();
        send_container_event(event_kind::folded);
    }
}

bool container::move_with_button(const mouse_info& info) {
    if (dragging_ && !fixed_ && title_bar_visible_) {
        move_by_mouse(info);
        return true;
    }
    if (resizing_ && !minimised_ && resizable_) {
        resize_by_mouse(info);
        return true;
    }
    // While one of these buttons is held, moves count as used and are not queued as data.
    const title_button_flags& pressed = title_button_pressed_;
    return pressed.close || pressed.minimise || pressed.help || pressed.fold;
}

// Works from the size saved at the press, so rounding does not add up over a long drag.
void container::resize_by_mouse(const mouse_info& info) {
    const vec2i saved = more_.get().old_size.value_or(size_);
    const vec2i way = pointer_way(info);
    vec2i size{saved.x + way.x, saved.y + way.y};
    const vec2i current = get_size();
    // Shift keeps the current proportions, led by the axis with the larger movement. From 200 by
    // 100, a way of (40, 10) gives width 240 and height 240 * 0.5 = 120. The size test avoids a
    // division by zero.
    if (info.shift && current.x > 0 && current.y > 0) {
        const double ratio = static_cast<double>(current.y) / current.x;
        if (way.y < way.x)
            size.y = static_cast<int>(std::trunc(size.x * ratio));
        else
            size.x = static_cast<int>(std::trunc(size.y / ratio));
    }
    set_size(size.x, size.y);
    // Resizing by hand ends the maximised state of the outermost container, or of this one when
    // there is none above.
    container* top = get_top_container();
    (top ? top : this)->set_maximized(false);
    send_container_event(event_kind::resized);
}

void container::move_by_mouse(const mouse_info& info) {
    if (info.action != mouse_drag_move) return;
    const vec2i saved = more_.get().old_position.value_or(position_);
    const vec2i way = pointer_way(info);
    container* top = get_top_container();
    (top ? top : this)->set_maximized(false);
    vertices_dirty_ = true;
    // Snapping starts from the pointer's true way rather than the last snapped place, so a window
    // comes free once it is pulled beyond the snap distance.
    const vec2i at = snap_position({saved.x + way.x, saved.y + way.y});
    set_position(at.x, at.y);
}

// Finds the smallest signed distance to an edge on each axis and subtracts it. At distance 10, a
// left edge at 104 near another window's at 100 gives 4 and lands on 100. A distance below 1, or a
// container that is not a top one, leaves the position unchanged.
vec2i container::snap_position(vec2i at) const {
    const velg_interface& ui = velg_interface::instance();
    const int d = ui.get_snap_distance();
    const std::vector<container*>& tops = ui.get_top_containers();
    if (d < 1 || std::ranges::find(tops, this) == tops.end()) return at;
    const auto near = [d](int edge, int other) { return other - d < edge && edge < other + d; };
    const vec2i size = get_size();
    const int right = at.x + size.x;
    const int bottom = at.y + size.y;
    // One more than the snap distance stands for no edge found, as the final tests reject it.
    int bx = d + 1;
    int by = d + 1;
    for (const container* other : tops) {
        if (other == this || !other->is_shown()) continue;
        const vec2i o = other->get_position();
        const vec2i o_end{o.x + other->get_size().x, o.y + other->get_size().y};
        // Vertical edges count just for windows whose height ranges meet or come within the snap
        // distance; the test for the horizontal edges mirrors this.
        if (bottom > o.y - d && at.y < o_end.y + d) {
            if (near(at.x, o.x)) offer(bx, at.x - o.x);
            if (near(right, o_end.x)) offer(bx, right - o_end.x);
            if (near(right, o.x)) offer(bx, right - o.x);
            if (near(at.x, o_end.x)) offer(bx, at.x - o_end.x);
        }
        if (right > o.x - d && at.x < o_end.x + d) {
            if (near(at.y, o_end.y)) offer(by, at.y - o_end.y);
            if (near(bottom, o.y)) offer(by, bottom - o.y);
            if (near(at.y, o.y)) offer(by, at.y - o.y);
            if (near(bottom, o_end.y)) offer(by, bottom - o_end.y);
        }
    }
    // The workspace starts at 0, so the coordinate is itself the distance: -3 snaps to 0. Edges
    // too far away are dropped by the final tests.
    offer(bx, at.x);
    offer(bx, right - ui.get_workspace_width());
    offer(by, at.y);
    offer(by, bottom - ui.get_workspace_height());
    if (std::abs(bx) <= d) at.x -= bx;
    if (std::abs(by) <= d) at.y -= by;
    return at;
}

void container::mouse_in(vec2i point) {
    if (!minimised_ && resizable_ && is_on_resize_grip(point)) {
        cursor_id_ = cursor_size_nwse;
        grip_hovered_ = true;
    } else if (grip_hovered_) {
        cursor_id_ = cursor_arrow;
        get_backend().set_cursor_shape(cursor_arrow);
        grip_hovered_ = false;
    }
    item::mouse_in(point);
}

void container::mouse_out() {
    item::mouse_out();
    // The pointer may leave straight from the grip without another mouse_in, so the resize cursor
    // has to be undone here as well.
    if (grip_hovered_) {
        cursor_id_ = cursor_arrow;
        get_backend().set_cursor_shape(cursor_arrow);
    }
    grip_hovered_ = false;
}

}  // namespace kelm::velg
