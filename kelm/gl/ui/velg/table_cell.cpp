/*
 * Builds a table's cells while keeping the unseen ones cheap. A table_cell holds only its text,
 * alignment and string id until its parts are needed; the part accessors, hit tests, saving and
 * drawing go through make_content, which builds the parts once and hands the held values to them.
 * Setters that affect the layout raise vertices_dirty_, and update_cell_bounds places the content
 * and refreshes the colours. Pointer input runs from mouse_event, mouse_in and mouse_out through
 * send_cell_event, and reaches the table by the callback that event_callback supplies once wire_to
 * has stored the owner and the place.
 */
#include "kelm/gl/ui/velg/table_cell.h"

#include <algorithm>
#include <cstdlib>

#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

// A move further than this from the press, on either axis, starts a drag.
constexpr int drag_slack = 2;

rgba brighter(const rgba& colour, double amount) {
    return {colour[0] + amount, colour[1] + amount, colour[2] + amount, colour[3]};
}

// Where content of `size` starts in a cell `width` wide after `indent`, by alignment.
int aligned_x(int alignment, int indent, int width, int size) {
    if (alignment == 0) return indent + (width - size) / 2;
    if (alignment == 2) return width + indent - size;
    return indent;
}

}  // namespace

table_cell_base::table_cell_base() : widget("", invalid_id, true, false, true, {0, 0}) {
    cell_color_.set(black, black);
    lock_size();
    set_margin(0);
    set_spacing(0);
    forward_mouse_events_ = true;
    set_scroll_policy(scroll_never, scroll_never);
    set_child_alignment(0, 0);
    set_min_size(0, 0);
    unlock_size(true);
}

// Starts from the base colour each time, so repeated calls do not add up. An active cell that is
// both selected and hovered gets 2.0 + 1.0 = 3.0 on its three colour channels, with the fourth
// untouched; an inactive cell ignores both flags.
void table_cell_base::update_cell_colors() {
    rgba colour = get_cell_color();
    if (active_) {
        if (selected_) colour = brighter(colour, 2.0);
        if (hovered_) colour = brighter(colour, 1.0);
    }
    set_colors(colour, colour);
}

// Changes only the base colour. The drawn colours follow when update_cell_colors next runs, for
// example at the end of update_cell_bounds.
void table_cell_base::set_cell_color(const rgba& color) {
    cell_color_.set(color, color);
    vertices_dirty_ = true;
}

void table_cell_base::send_cell_event(int kind, int button) {
    event e;
    e.event_type = kind;
    e.string_id = str_id_;
    e.i_value = button;
    send_event(std::move(e));
}

void table_cell_base::wire_to(table* owner, const wiring& wired) {
    owner_ = owner;
    wiring_ = wired;
    if (has_callback()) set_callback(nullptr);
}

// A callback set on the cell after wiring wins over the table again. The lambda keeps the cell,
// not a copy of its wiring, so one fetched before a rewire reports the new row and column; it must
// not outlive the cell.
std::function<void(event&)> table_cell_base::event_callback() const {
    if (has_callback() || !owner_) return item::event_callback();
    return [cell = this](event& e) {
        const wiring& place = cell->wiring_;
        cell->owner_->on_cell_mouse_event({place.row, place.column}, static_cast<table::event_origin>(place.origin), e);
    };
}

bool table_cell_base::mouse_event(const mouse_info& info) {
    int kind = 0;
    switch (info.action) {
        case mouse_press: kind = event_kind::press; break;
        case mouse_release: kind = event_kind::release; break;
        case mouse_double_click: kind = event_kind::double_click; break;
        case mouse_drag_move: kind = event_kind::drag_move; break;
        default: return false;
    }
    send_cell_event(kind, info.button);
    // Strictly more than the slack, on one axis at least: from a press at (10, 10), a move to (12,
    // 12) is still a click, while (13, 10) starts a drag. There is no memory of an earlier start,
    // so each further move beyond the slack sends the drag event again, after its own move event.
    const bool moved_away = std::abs(info.position.x - info.down_position.x) > drag_slack ||
                            std::abs(info.position.y - info.down_position.y) > drag_slack;
    if (kind == event_kind::drag_move && draggable_ && moved_away) send_cell_event(event_kind::cell_drag_started, info.button);
    return true;
}

void table_cell_base::mouse_in(vec2i point) {
    widget::mouse_in(point);
    if (parent_) parent_->mouse_in(point);
    // Comes after the base handler because the colour depends on hovered_.
    update_cell_colors();
    send_cell_event(event_kind::cell_entered, 0);
}

void table_cell_base::mouse_out() {
    widget::mouse_out();
    if (parent_) parent_->mouse_out();
    update_cell_colors();
    send_cell_event(event_kind::cell_left, 0);
}

table_cell::cell_item_container::cell_item_container() : widget("", invalid_id, true, false, true, {0, 0}) {
    lock_size();
    set_layout_mode(layout_horizontal);
    set_spacing(0);
    set_margin(0);
    forward_mouse_events_ = true;
    unlock_size(true);
}

// Skips widget::mouse_in and hands the pointer to the cell, so it is the cell that lights up and
// reports the hover, not the container around its text.
void table_cell::cell_item_container::mouse_in(vec2i point) {
    if (parent_) parent_->mouse_in(point);
}

void table_cell::cell_item_container::mouse_out() {
    if (parent_) parent_->mouse_out();
}

table_cell::table_cell(int id) : content_id_(id) {
    lock_size();
    set_layout_mode(layout_horizontal);
    item::set_alignment(0, 0);
    vertices_dirty_ = true;
    // Not selected yet: the cell's own colour, with no highlight.
    set_colors(get_cell_color(), get_cell_color());
    unlock_size(true);
}

void table_cell::make_content() const {
    if (item_container_) return;
    const_cast<table_cell*>(this)->make_parts();
}

void table_cell::make_parts() {
    lock_size();
    // Set before anything else: it is the guard that make_content tests, so a getter reached while
    // the parts are being inserted returns at once instead of building a second set. It also makes
    // get_deferred_id give invalid_id, which reindex needs to see.
    item_container_ = new cell_item_container();
    // The parts index themselves from here on: the cell leaves the indexes it stood in.
    reindex();
    icon_ = new icon("", content_id_);
    icon_->set_accept_all_buttons(false);
    icon_->set_texture_option(true);
    icon_->maintain_aspect_ratio(true);
    icon_->set_size(0, 0);
    insert_item(icon_);
    cell_label_ = new label("", content_id_);
    cell_label_->set_accept_all_buttons(false);
    cell_label_->set_alignment(0, 0);
    cell_label_->set_label(text_);
    // Swapping with a temporary gives the buffer back, where clear could keep it. From here
    // get_text reads the label.
    std::string().swap(text_);
    if (content_alignment_ != vec2i{0, 0}) cell_label_->set_alignment(content_alignment_.x, content_alignment_.y);
    // Covers a cell wired before its label existed, since wire_to skips the label then. It follows
    // set_label, so filling in the held text does not reach the table as a label event.
    forward_label_events();
    item_container_->insert_item(cell_label_);
    insert_item(item_container_);
    if (!content_str_id_.empty()) {
        item_container_->set_str_id(content_str_id_, true, true);
        icon_->set_str_id(content_str_id_);
        std::string().swap(content_str_id_);
    }
    // Replays the layout that update_cell_bounds could not do without parts, using the size it
    // stored.
    if (bounds_set_) update_cell_bounds(size_.x, size_.y);
    unlock_size(true);
}

// Reads the container unchecked, so the content must exist; place_content, its caller here, runs
// only when it does.
bool table_cell::has_text_only() const {
    return item_container_->get_item_count() == 1;
}

icon* table_cell::get_icon() const {
    make_content();
    return icon_;
}

label* table_cell::get_cell_label() const {
    make_content();
    return cell_label_;
}

table_cell::cell_item_container* table_cell::get_item_container() const {
    make_content();
    return item_container_;
}

void table_cell::wire_to(table* owner, const wiring& wired) {
    table_cell_base::wire_to(owner, wired);
    if (cell_label_) forward_label_events();
}

// Needs the label to exist. Without an owner it does nothing, and the later wire_to call installs
// the callback. The owner is captured by value, so rewiring to another table has to replace the
// callback.
void table_cell::forward_label_events() const {
    if (table* owner = owner_) cell_label_->set_callback([owner](event& e) { owner->on_cell_event(e); });
}

void table_cell::make_deferred_parts(int type, bool idless_too) {
    // The icon and the label carry the id; the text container has none.
    if (type == 0 || type == type_id::icon || type == type_id::label || (idless_too && type == type_id::widget))
        make_content();
}

void table_cell::set_str_id(const std::string& str_id, bool recursive, bool overwrite) {
    if (!recursive || has_content()) {
        table_cell_base::set_str_id(str_id, recursive, overwrite);
        return;
    }
    // Held for the parts, by the rule the set would have followed had it reached them: a whole
    // table named at once keeps its thousands of unseen cells unmade.
    if (!overwrite && !get_str_id().empty()) return;
    // Not recursive, so that naming the cell does not reach for its children and make them.
    table_cell_base::set_str_id(str_id, false, overwrite);
    // The held id can already be set while the cell's own is empty; without overwrite it is then
    // kept, just as a part's own id would be.
    if (overwrite || content_str_id_.empty()) content_str_id_ = str_id;
}

std::vector<item*> table_cell::get_items() const {
    make_content();
    return table_cell_base::get_items();
}

int table_cell::get_item_count() const {
    // The icon and the text container.
    constexpr int parts = 2;
    // Must match the direct children that make_parts inserts; the label is not counted, being
    // inside the container. An unmade cell gives 0 + 2 and a made one 2 + 0, so the count does not
    // jump when the parts appear.
    return table_cell_base::get_item_count() + (has_content() ? 0 : parts);
}

item* table_cell::get_item_at_index(int index) const {
    make_content();
    return table_cell_base::get_item_at_index(index);
}

item* table_cell::get_item_at(vec2i point, const hit_test_options& options) {
    make_content();
    return table_cell_base::get_item_at(point, options);
}

std::ostream& table_cell::save(std::ostream& stream) const {
    make_content();
    return table_cell_base::save(stream);
}

void table_cell::draw(vec2i position, float alpha) {
    make_content();
    table_cell_base::draw(position, alpha);
}

const std::string& table_cell::get_text() const {
    return cell_label_ ? cell_label_->get_label() : text_;
}

void table_cell::set_label(const std::string& text) {
    if (text == get_text()) return;
    if (cell_label_)
        cell_label_->set_label(text);
    else
        text_ = text;
    vertices_dirty_ = true;
}

void table_cell::set_alignment(int h, int v) {
    item::set_alignment(h, v);
    content_alignment_ = {h, v};
    if (cell_label_) cell_label_->set_alignment(h, v);
    vertices_dirty_ = true;
}

void table_cell::set_icon_texture(const gl::texture* image) {
    make_content();
    icon_->set_texture(image);
    // A new image cancels the forced room, so call set_icon_forced after this, not before.
    force_icon_ = false;
    vertices_dirty_ = true;
}

void table_cell::set_icon_forced(bool forced) {
    force_icon_ = forced;
    vertices_dirty_ = true;
}

void table_cell::set_content_x(int indent) {
    content_x_ = indent;
    vertices_dirty_ = true;
}

// Without parts only the size and bounds_set_ are recorded, and make_parts does the placing later.
// The colours come last, so a changed base colour or selection shows after each layout.
void table_cell::update_cell_bounds(int width, int height) {
    bounds_set_ = true;
    lock_size();
    if (item_container_) place_content(width, height);
    set_size(width, height);
    unlock_size(true);
    update_cell_colors();
}

void table_cell::place_content(int width, int height) {
    int indent = content_x_;
    const int side = std::min(width, height);
    icon_->set_size(side, side);
    const int icon_height = icon_->get_height();
    if (icon_height >= 1) icon_->set_position(aligned_x(content_alignment_.x, indent, width, icon_height), 0);
    const bool shows_icon = get_backend().is_texture_loaded(icon_->get_texture()) || force_icon_;
    icon_->set_visible(shows_icon);
    // The text gives up a full cell height, even if the icon's side was cut to a smaller width. In
    // a 100 x 20 cell with an indent of 5 the text starts from 25 and has 75 pixels of room; in a
    // very narrow cell the room stops at 0.
    if (shows_icon) indent += height;

    const int room = std::max(0, width - indent);
    // An editable label stays visible when empty, or there would be nothing to click to begin
    // typing.
    item_container_->set_visible(!cell_label_->get_label().empty() || cell_label_->is_editable());
    cell_label_->set_max_size(room, cell_label_->get_max_size().y);
    // A label drawn with another skin fills the room left. Headers are left out through
    // has_text_only, as their sort indicator shares the container.
    if (cell_label_->get_skin_type() != skin_label && has_text_only()) {
        cell_label_->set_size(room, height);
        cell_label_->set_alignment(content_alignment_.x, content_alignment_.y);
    }
    cell_label_->set_accept_all_buttons(cell_label_->is_editable());
    if (cell_label_->is_editing()) velg_interface::instance().give_focus_directly(cell_label_);

    // The container lies over the cell, so it gets the cell's menu and tooltip for a pointer that
    // rests on the text.
    item_container_->set_contextual_menu(get_contextual_menu());
    item_container_->set_tooltip(extras_.get().tooltip);
    // Read only after the label's limits and visibility are settled, since both coordinates below
    // depend on this size.
    const vec2i text = item_container_->get_size();
    const int y = content_alignment_.y == 0 ? (height - text.y) / 2 : 0;
    item_container_->set_position(aligned_x(content_alignment_.x, indent, width, text.x), y);
}

}  // namespace kelm::velg
