/*
 * Runs the widget interface: it holds the top containers and message boxes, finds items in them,
 * moves the focus and delivers events. The last entry of top_containers_ is the foreground one and
 * the last of pop_ups_ the top box; searches, focus and the modal flag rely on that order. Queued
 * events wait for process_events, which runs the callback queue before the ordinary one. Handlers
 * may delete items, so forget_item clears the pointers, queued senders and watch lists that name a
 * dying one. The thread that first calls instance() becomes the GUI thread.
 */
#include "kelm/gl/ui/velg/velg_interface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <sstream>
#include <utility>

#include "kelm/config_singleton.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/event_xml.h"
#include "kelm/gl/ui/velg/item_watch_list.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/log.h"
#include "kelm/platform/thread_info.h"

namespace kelm::velg {
namespace {

constexpr int dev_mode_debug_setting = 44;
constexpr const char* undo_action_type = "velg_action";

std::mutex& creation_lock() {
    static std::mutex lock;
    return lock;
}

bool is_dev_mode_debug() {
    return config_singleton::instance().check_menu_id(dev_mode_debug_setting);
}

// Marks entries instead of erasing them, since the queue may be in the middle of a delivery loop.
// The address is only compared, so an item under destruction may be passed.
void drop_sent_by(std::vector<callback_event>& queue, const item* dying) {
    for (callback_event& entry : queue)
        if (entry.sender == dying) entry.dropped = true;
}

}  // namespace

std::atomic<velg_interface*> velg_interface::instance_{nullptr};

// The first look takes no lock; its acquire load pairs with the release store, so a thread that
// sees the pointer also sees the finished object. The second look, under the lock, keeps two
// threads that both saw null from creating two interfaces.
velg_interface& velg_interface::instance() {
    if (velg_interface* ui = instance_.load(std::memory_order_acquire)) return *ui;
    const std::lock_guard<std::mutex> lock(creation_lock());
    if (!instance_.load()) instance_.store(new velg_interface(), std::memory_order_release);
    return *instance_.load();
}

velg_interface* velg_interface::existing() {
    return instance_.load(std::memory_order_acquire);
}

// While the destructor runs, instance_ is still set, so instance() called from dying items returns
// at its lock-free look and doesn't try to take the lock this thread already holds.
void velg_interface::destroy_instance() {
    const std::lock_guard<std::mutex> lock(creation_lock());
    // Items deleted by the destructor still reach the interface; it is forgotten only after.
    delete instance_.load();
    instance_.store(nullptr);
    forget_last_key();
}

velg_interface::velg_interface()
    : owner_thread_(platform::current_thread_id()), loader_(std::make_unique<velg_loader>()) {}

velg_interface::~velg_interface() {
    // Taken out first: a dying top container would otherwise look for itself in the lists.
    const std::vector<container*> tops = std::exchange(top_containers_, {});
    const std::vector<message_box*> boxes = std::exchange(pop_ups_, {});
    for (container* top : tops) delete top;
    for (message_box* box : boxes) delete box;
    tooltip_widget_.reset();
    // Its undo actions would name a deleted owner.
    undo_manager::instance().drop_actions_of(this);
}

void velg_interface::check_gui_thread() const {
#ifndef NDEBUG
    KELM_ASSERT(platform::current_thread_id() == owner_thread_,
                "velg_interface : called outside the GUI thread; post the work to the main-thread task queue");
#endif
}

std::string velg_interface::get_undo_client_name() const {
    return "UI";
}

// Builds the action that reverts the given one by swapping its states. apply_undo_action replays
// only the undo state, so a redo is the applying of this inverse.
std::unique_ptr<undo_action> velg_interface::make_undo_action(const undo_action& action) {
    auto inverse = std::make_unique<undo_action>(this, undo_action_type, action.get_description());
    inverse->set_undo_state(action.get_redo_state());
    inverse->set_redo_state(action.get_undo_state());
    return inverse;
}

// Replays the stored event as if the widget had sent it: the items handle it first, then the event
// callback. If no item has the id any more, nothing happens.
void velg_interface::apply_undo_action(const undo_action& action) {
    event e;
    std::istringstream state(action.get_undo_state());
    read_event_xml(state, e);
    if (item* target = get_item(e.id, 0)) {
        container* top = target->get_top_container();
        // An item without a top container may be one itself; its kind is tested first because the
        // static_cast checks nothing.
        if (!top && target->get_kind() == kind_container) top = static_cast<container*>(target);
        if (top) set_foreground_container(top);
        process_event(e);
        dispatch_event(e);
    }
}

// A new container keeps its x, starts at y 16 and goes to the foreground end of the list, without
// taking the focus. One already listed is shown and keeps its place.
void velg_interface::add_top_container(container* top) {
    check_gui_thread();
    if (!top) return;
    if (std::ranges::find(top_containers_, top) != top_containers_.end()) {
        top->show();
        return;
    }
    top->set_position(top->get_position().x, 16);
    top_containers_.push_back(top);
}

void velg_interface::set_loader(std::unique_ptr<velg_loader> loader) {
    loader_ = loader ? std::move(loader) : std::make_unique<velg_loader>();
}

// Leaves the list before the delete, so that searches no longer meet it. A container that isn't
// listed isn't deleted, even with destroy set.
void velg_interface::remove_top_container(container* top, bool destroy) {
    check_gui_thread();
    const auto found = std::ranges::find(top_containers_, top);
    if (found == top_containers_.end()) return;
    top_containers_.erase(found);
    if (destroy) delete top;
}

void velg_interface::set_foreground_container(container* top) {
    check_gui_thread();
    assert_handler(top != 0, "top_container != 0", KELM_FILE_TEXT, __LINE__,
                   "velg_interface::set_foreground_container : invalid top container");
    if (!top || (!top_containers_.empty() && top_containers_.back() == top)) return;
    const auto found = std::find(top_containers_.rbegin(), top_containers_.rend(), top);
    if (found == top_containers_.rend()) return;
    // base() of a reverse iterator points one past the element, so base() - 1 is the element
    // itself. The rotation moves it to the end and keeps the others in order: choosing B in A, B,
    // C, D gives A, C, D, B.
    std::rotate(found.base() - 1, found.base(), top_containers_.end());
    top->set_visible(true);
    give_focus_directly(top);
}

void velg_interface::set_foreground_container_by_id(int id) {
    if (top_containers_.empty() || top_containers_.back()->get_id() == id) return;
    const auto found = std::find_if(top_containers_.rbegin(), top_containers_.rend(),
                                    [id](const container* top) { return top->get_id() == id; });
    if (found != top_containers_.rend()) set_foreground_container(*found);
}

// Returns -1 both for an invalid id and for an item in no top container; message boxes and the
// active pop-up aren't searched.
int velg_interface::get_top_container_id(int item_id) {
    if (item_id == invalid_id) return -1;
    for (container* top : top_containers_)
        if (top->get_item(item_id, 0)) return top->get_id();
    return -1;
}

void velg_interface::push_message_box(message_box* box, bool centre) {
    check_gui_thread();
    if (!box) return;
    menu_mode_ = false;
    if (menu* open = std::exchange(open_menu_, nullptr)) open->show();
    // Twice on the stack, a box would be deleted twice when it closes: it moves to the top.
    remove_pop_up(box, false);
    // The focus moves to the box before the active pop-up is hidden, so it isn't left on an item
    // inside a hidden pop-up.
    give_focus_directly(box);
    set_active_popup(nullptr);
    modal_ = box->is_modal();
    if (centre) place_message_box(box);
    pop_ups_.push_back(box);
}

// Whether to hand the focus on is decided before the erase, because modal_ then changes to
// describe the next box. When a modal box above a plain one goes, the old modal_ makes hand_focus
// true, modal_ turns false and the plain box gets the focus. Removing a box that isn't on top
// changes neither.
void velg_interface::remove_pop_up(message_box* box, bool destroy) {
    check_gui_thread();
    const auto found = std::ranges::find(pop_ups_, box);
    if (found == pop_ups_.end()) return;
    const bool was_top = found + 1 == pop_ups_.end();
    // The box below takes over when the box that goes was modal or held the focus.
    const bool hand_focus = was_top && (modal_ || box->contains_item(focused_item_));
    pop_ups_.erase(found);
    if (was_top) {
        modal_ = !pop_ups_.empty() && pop_ups_.back()->is_modal();
        if (hand_focus && !pop_ups_.empty()) give_focus_directly(pop_ups_.back());
    }
    if (destroy) delete box;
}

// One pop-up at most is active. The previous one is hidden and gets its closed event before
// active_pop_up_ changes; null just closes it.
void velg_interface::set_active_popup(pop_up_widget* pop_up) {
    check_gui_thread();
    if (pop_up_widget* previous = active_pop_up_) {
        previous->hide();
        previous->send_container_event(event_kind::pop_up_closed);
    }
    active_pop_up_ = pop_up;
    if (!pop_up) return;
    give_focus_directly(pop_up);
    pop_up->show();
}

item* velg_interface::found_or_null(item* candidate, int type) const {
    if (type == 0) return candidate;
    return check_item_type(candidate, type) ? candidate : nullptr;
}

// Tries in turn the top container remembered for the id, a top container that is itself the match,
// the message boxes, the active pop-up, and the trees from the foreground backwards. The ask
// function looks inside one tree, which lets get_item and get_item_by_str_id share this path. Past
// the cache, the first answer is final: if its type is wrong, the result is null and no further
// place is tried.
item* velg_interface::search_item(int id, int type, const item_query& ask, const top_match& is_match,
                                 bool cache_any_id, log_throttle& warning_limit) {
    // The cache holds container ids, not pointers, so a deleted container leaves nothing dangling.
    // If the remembered container no longer has the item, or has one of another type, the full
    // search follows.
    const auto cached = id == invalid_id ? top_container_of_id_.end() : top_container_of_id_.find(id);
    if (cached != top_container_of_id_.end()) {
        for (container* top : top_containers_) {
            if (top->get_id() != cached->second) continue;
            if (item* answer = ask(top)) {
                if (item* result = found_or_null(answer, type)) return result;
                break;
            }
        }
    }
    for (auto at = top_containers_.rbegin(); at != top_containers_.rend(); ++at)
        if (is_match(*at)) return found_or_null(*at, type);
    for (message_box* box : pop_ups_)
        if (item* answer = ask(box)) return found_or_null(answer, type);
    if (active_pop_up_)
        if (item* answer = ask(active_pop_up_)) return found_or_null(answer, type);
    item* answer = nullptr;
    for (auto at = top_containers_.rbegin(); at != top_containers_.rend() && !answer; ++at) {
        answer = ask(*at);
        if (answer && (cache_any_id || (id != invalid_id && (*at)->get_id() != invalid_id)))
            top_container_of_id_[id] = (*at)->get_id();
    }
    if (is_dev_mode_debug() && warning_limit.pass()) {
        log_warning.repeated() << "VELG - looking for an item the long way, ID : " << id << " | type : " << type
                               << (answer ? " | name : " + answer->get_label() : "");
    }
    return answer ? found_or_null(answer, type) : nullptr;
}

item* velg_interface::get_item(int id, int type) {
    check_gui_thread();
    if (id == invalid_id) return nullptr;
    static log_throttle warning_limit(1000);
    return search_item(
        id, type, [id, type](container* source) { return source->get_item(id, type); },
        [id](const container* top) { return top->get_id() == id; }, false, warning_limit);
}

item* velg_interface::get_item_by_str_id(int id, const std::string& str_id, int type) {
    check_gui_thread();
    static log_throttle warning_limit(1000);
    return search_item(
        id, type, [&](container* source) { return source->get_item_by_str_id(id, str_id, type); },
        [&](const container* top) { return top->get_id() == id && top->get_str_id() == str_id; }, true,
        warning_limit);
}

// Gathers from all the places, where get_item stops at the first answer. The trees are asked for
// any type and the filter runs once at the end.
std::vector<item*> velg_interface::get_items(int id, int type) {
    check_gui_thread();
    std::vector<item*> found;
    if (id == invalid_id) return found;
    const auto collect = [&found, id](const container* source) {
        const std::vector<item*> items = source->get_items_by_id(id, 0);
        found.insert(found.end(), items.begin(), items.end());
    };
    for (const message_box* box : pop_ups_) collect(box);
    if (active_pop_up_) collect(active_pop_up_);
    for (const container* top : top_containers_) collect(top);
    if (type != 0)
        std::erase_if(found, [this, type](const item* candidate) { return !check_item_type(candidate, type); });
    return found;
}

bool velg_interface::check_item_type(const item* candidate, int type) const {
    if (candidate && candidate->get_type() == type) return true;
    if (candidate && is_dev_mode_debug()) {
        KELM_LOG_EVERY_MS(5000, log_warning) << "Unexpected UI item type for item '" << candidate->get_id()
                                             << "'. Expected type '" << type << "'. Actual type '"
                                             << candidate->get_type() << "'";
    }
    return false;
}

// While modal_ is set the focus can't be cleared, but it can still move to another item. False
// also comes back when the target already has the focus.
bool velg_interface::set_focus(item* target) {
    check_gui_thread();
    if (target == focused_item_ || (modal_ && !target)) return false;
    return move_focus(target);
}

void velg_interface::give_focus_directly(item* target) {
    if (target != focused_item_) move_focus(target);
}

// focused_item_ changes before the handlers run, so focus_out already sees the new holder. The
// result is that of focus_in, or of focus_out when there is no gaining item or it was deleted
// meanwhile.
bool velg_interface::move_focus(item* target) {
    item* previous = std::exchange(focused_item_, target);
    // The losing item's handlers may delete the gaining one.
    const item_watch_list gaining({target});
    bool result = false;
    if (previous) result = previous->focus_out(target);
    if (item* alive = gaining.at(0)) result = alive->focus_in(alive);
    return result;
}

// The focus is dropped without calling focus_out on the dying item; the result tells the caller
// whether it held the focus.
bool velg_interface::forget_item(const item* dying) {
    if (!dying) return false;
    const bool had_focus = focused_item_ == dying;
    if (had_focus) focused_item_ = nullptr;
    if (hovered_item_ == dying) hovered_item_ = nullptr;
    if (active_pop_up_ == dying) active_pop_up_ = nullptr;
    // A drag whose target or source dies must not reach it when it ends.
    if (drop_target_ == dying) drop_target_ = nullptr;
    if (drag_data_.source == dying) drag_data_.source = nullptr;
    if (open_menu_ == dying) open_menu_ = nullptr;
    drop_sent_by(internal_events_, dying);
    // Events taken out of internal_events_ sit in a vector local to process_callback_events, and
    // delivering_ is the way to reach them.
    for (std::vector<callback_event>* delivering : delivering_) drop_sent_by(*delivering, dying);
    for (item_watch_list* list : watch_lists_) list->forget(dying);
    return had_focus;
}

void velg_interface::unwatch(const item_watch_list* list) {
    const auto found = std::ranges::find(watch_lists_, list);
    if (found != watch_lists_.end()) watch_lists_.erase(found);
}

void velg_interface::forget_top_container(const container* dying) {
    // Forgotten first: the box below must not hand the focus over through the dying box.
    forget_item(dying);
    const auto top = std::ranges::find(top_containers_, dying);
    if (top != top_containers_.end()) top_containers_.erase(top);
    const auto box = std::ranges::find_if(pop_ups_, [dying](const message_box* b) { return b == dying; });
    if (box != pop_ups_.end()) remove_pop_up(*box, false);
}

void velg_interface::set_workspace_size(int width, int height) {
    workspace_width_ = width;
    workspace_height_ = height;
    // Called again with the same scale because the centre offset depends on the workspace size
    // too.
    set_scale(scale_);
}

// The offset cancels the shift that scaling around the centre gives the workspace origin. With
// width 1920 and scale 2, cx is 960 and the offset 960 - 480 = 480; at scale 1 it is 0.
void velg_interface::set_scale(float scale) {
    scale_ = std::max(1.0f, scale);
    const int cx = workspace_width_ / 2;
    const int cy = workspace_height_ / 2;
    centre_offset_ = {static_cast<int>(std::trunc(cx - cx / static_cast<double>(scale_))),
                      static_cast<int>(std::trunc(cy - cy / static_cast<double>(scale_)))};
}

// A zoom outside 0.5 to 4 is ignored, not clamped.
void velg_interface::set_zoom(float zoom) {
    if (zoom >= 0.5f && zoom <= 4.0f) zoom_ = zoom;
}

vec2i velg_interface::workspace_to_window(vec2i point) const {
    return to_window(point, zoom_, pan_);
}

vec2i velg_interface::window_to_workspace(vec2i point) const {
    return from_window(point, zoom_, pan_);
}

// Items outside the workspace ignore zoom and pan but still follow the scale, which to_window
// applies itself.
vec2i velg_interface::item_to_window(vec2i point, bool in_workspace) const {
    return in_workspace ? workspace_to_window(point) : to_window(point, 1.0f, {});
}

vec2i velg_interface::window_to_drawing(vec2i point, bool in_workspace) const {
    return in_workspace ? window_to_workspace(point) : from_window(point, 1.0f, {});
}

// Shifts the point by pan and offset, then scales its distance from the centre. For width 1920,
// scale 2, zoom 1 and no pan, x 100 gives (100 + 480 - 960) * 2 + 960 = 200, then 201 with the
// added pixel. from_window turns 201 into 580.5, cuts it to 580 and takes off 480, which is 100
// again.
vec2i velg_interface::to_window(vec2i point, float zoom, vec2i pan) const {
    const float f = zoom * scale_;
    const double factor = std::max(0.1f, f);
    const int cx = workspace_width_ / 2;
    const int cy = workspace_height_ / 2;
    const auto map = [factor](int p, int pan, int offset, int centre) {
        return static_cast<int>(std::trunc((static_cast<double>(p + pan + offset) - centre) * factor + centre));
    };
    vec2i window{map(point.x, pan.x, centre_offset_.x, cx), map(point.y, pan.y, centre_offset_.y, cy)};
    // Compensates the truncation when the workspace is scaled.
    if (f != 1.0f) window = {window.x + 1, window.y + 1};
    return window;
}

vec2i velg_interface::from_window(vec2i point, float zoom, vec2i pan) const {
    const auto [x, y] = unscaled_window_point(point.x, point.y, zoom);
    return {static_cast<int>(std::trunc(x)) - pan.x - centre_offset_.x,
            static_cast<int>(std::trunc(y)) - pan.y - centre_offset_.y};
}

// Leaves pan and offset in the result and stays in double, so each caller can round and subtract
// itself. The lower limit on the factor matches to_window and rules out a division by zero.
std::array<double, 2> velg_interface::unscaled_window_point(double x, double y, float zoom) const {
    const double factor = std::max(0.1f, zoom * scale_);
    const int cx = workspace_width_ / 2;
    const int cy = workspace_height_ / 2;
    return {(x - cx) / factor + cx, (y - cy) / factor + cy};
}

void velg_interface::place_message_box(message_box* box) const {
    const int w = workspace_width_;
    const int h = workspace_height_;
    // Workspaces as wide as two or three displays side by side (32:9, 16:5, 8:3): the middle of
    // the left part.
    const double ratio = h > 0 ? static_cast<double>(w) / h : 0.0;
    // 3840 by 1080 gives 3.56 and counts as wide, so the box is centred on x 960, a quarter of the
    // width; 21:9 gives 2.33 and keeps the middle, as does a height of 0.
    const bool wide = std::ranges::any_of(std::array{32.0 / 9.0, 16.0 / 5.0, 8.0 / 3.0},
                                          [ratio](double shape) { return std::abs(ratio - shape) <= 0.1; });
    // The zoom draws the target towards the centre of the window.
    const auto [x, y] = unscaled_window_point(wide ? w / 4 : w / 2, h / 2, zoom_);
    const vec2i size = box->get_size();
    box->set_position(static_cast<int>(x) - pan_.x - centre_offset_.x - size.x / 2,
                      static_cast<int>(y) - pan_.y - centre_offset_.y - size.y / 2);
}

void velg_interface::set_opacity(float opacity) {
    opacity_ = std::clamp(opacity, 0.0f, 1.0f);
}

// The mouse action is stamped when the event is queued, so handlers see the state that went with
// it, not the one at delivery.
void velg_interface::queue_event(const event& e) {
    check_gui_thread();
    events_.push_back(e);
    events_.back().mouse_state = mouse_info_.action;
}

// The sender is kept so that drop_sent_by can recognise its entries; if it dies first, the
// callback is skipped.
void velg_interface::queue_event_with_callback(const event& e, const std::function<void(event&)>& callback,
                                               const item* sender) {
    check_gui_thread();
    internal_events_.push_back({e, callback, sender, false});
    internal_events_.back().e.mouse_state = mouse_info_.action;
}

// Callbacks go first, so ordinary events they queue still go out in this call. Callback events
// queued by ordinary ones wait for the next call.
void velg_interface::process_events() {
    check_gui_thread();
    process_callback_events();
    process_ordinary_events();
}

void velg_interface::run_callback_event(const callback_event& entry) {
    if (entry.dropped || !entry.callback) return;
    // A copy runs: the queue may grow under it, and the closure must outlive its own call.
    callback_event running = entry;
    running.callback(running.e);
}

// Events queued by a callback run right after it, before the next waiting one. They are walked by
// index because the vector may grow and move during a call. Listing the waiting ones in
// delivering_ lets forget_item mark them while they are pending.
void velg_interface::process_callback_events() {
    std::vector<callback_event> waiting = std::exchange(internal_events_, {});
    delivering_.push_back(&waiting);
    for (const callback_event& entry : waiting) {
        run_callback_event(entry);
        for (size_t n = 0; n < internal_events_.size(); ++n) run_callback_event(internal_events_[n]);
        internal_events_.clear();
    }
    delivering_.pop_back();
}

// Events queued during a dispatch go out before the next waiting one. Each is dispatched as a
// copy, so growth of events_ can't invalidate it.
void velg_interface::process_ordinary_events() {
    std::vector<event> waiting = std::exchange(events_, {});
    for (const event& e : waiting) {
        dispatch_event(e);
        for (size_t n = 0; n < events_.size(); ++n) dispatch_event(event(events_[n]));
        events_.clear();
    }
}

// The callback gets a non-const reference and may change this copy; the undo record then uses the
// changed event. Window state events are applied before the callback hears of them.
void velg_interface::dispatch_event(event e) {
    check_gui_thread();
    if (e.id == invalid_id) return;
    if (e.event_type == event_kind::maximise || e.event_type == event_kind::restore_maximised)
        apply_window_state_event(e);
    if (event_callback_) {
        // A copy runs: the callback may replace itself while it runs.
        const std::function<void(event&)> callback = event_callback_;
        callback(e);
    }
    record_undo_action(e);
}

// Delivers to the items themselves, where dispatch_event calls the event callback. Several items
// may share the id, so the string id has to match too. Targets deleted on the way come back as
// null and are skipped.
void velg_interface::process_event(const event& e) {
    assert_handler(e.id != ::kelm::invalid_id, "e.id != ::kelm::velg::invalid_id", KELM_FILE_TEXT, __LINE__,
                   nullptr);
    // A target's handler may rebuild a tree and delete the targets after it.
    const item_watch_list targets(get_items(e.id, 0));
    for (size_t n = 0; n < targets.size(); ++n) {
        item* target = targets.at(n);
        if (target && target->get_str_id() == e.string_id) target->process_event(e);
    }
    record_undo_action(e);
}

// An event needs both copies to be recorded, and cue triggers are left out. The states are kept as
// XML text, so the action holds no item pointer and apply_undo_action finds the target again by
// id.
void velg_interface::record_undo_action(const event& e) {
    if (e.cue_trigger || !e.undo_event || !e.redo_event) return;
    if (!is_undo_enabled() || !undo_manager::instance().is_enabled()) return;
    auto action = std::make_unique<undo_action>(this, undo_action_type, e.event_name);
    std::ostringstream undo_text;
    write_event_xml(undo_text, *e.undo_event);
    action->set_undo_state(undo_text.str());
    std::ostringstream redo_text;
    write_event_xml(redo_text, *e.redo_event);
    action->set_redo_state(redo_text.str());
    undo_manager::instance().push_action(std::move(action));
}

}  // namespace kelm::velg
