/*
 * Implements the behaviour that widget classes inherit: sizing, label fitting, drag and focus
 * handling, event sending and the frame of drawing. A size change runs through update_size, which
 * applies the class's size rule, refits the label and then has the parent lay out again, while a
 * depth counter stops the parent's layout from re-entering the child. Drawing fills the vertices
 * when they are dirty before on_draw uses them. Text measures, cursor shapes and image sizes come
 * from the back end, and events leave through the interface's queue.
 */
#include "kelm/gl/ui/velg/item.h"

#include <algorithm>
#include <cmath>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/painter.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/log.h"
#include "kelm/timing/clock.h"

namespace kelm::velg {
namespace {

constexpr const char* ellipsis = "...";

// Drops the last character of UTF-8 text, with all the bytes of its sequence.
void pop_character(std::string& text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        // Bytes of the form 10xxxxxx continue a sequence, so the loop ends once the lead byte is
        // gone: for C3 A9 it drops A9, then C3.
        if ((byte & 0xC0) != 0x80) return;
    }
}

}  // namespace

fitted_text fit_text(const std::string& text, int room, const font_description& font) {
    const backend& metrics = get_backend();
    fitted_text fitted{text, metrics.text_width(text, font)};
    const int dots = metrics.text_width(ellipsis, font);
    // With 10 pixels a character, "abcdef" is 60 wide and the dots 30: a room of 50 gives "ab...",
    // a room of 20 gives an empty text of width 0.
    if (room < fitted.width && room >= dots) {
        while (!fitted.text.empty() && metrics.text_width(fitted.text, font) + dots > room) pop_character(fitted.text);
        // The same sum the loop tested, so the width answered does not exceed the room.
        fitted.width = metrics.text_width(fitted.text, font) + dots;
        fitted.text += ellipsis;
    } else if (room < fitted.width) {
        // Too wide, and not even the dots fit; a text that fits is shown whole however narrow.
        fitted = {};
    }
    return fitted;
}

item::item(const std::string& label, int id)
    : id_(id), label_(label), display_label_(label), font_(velg_interface::instance().get_default_font()) {
    KELM_ASSERT(id_ != -1);
    const backend& metrics = get_backend();
    if (metrics.has_font(font_)) label_size_ = {metrics.text_width(label_, font_), metrics.text_height(font_)};
    // A label 150 wide makes the item 158, one of 112 or less leaves it at 120. Without the font
    // the label counts as 0 wide.
    size_.x = std::max(default_item_width, label_size_.x + 8);
}

// The size lock depth is copied as well: a copy of a locked item starts locked and needs its own
// unlocking.
item::item(const item& other) = default;

item::~item() {
    // An item that outlives the interface (a default object) has nobody to tell but its parent.
    velg_interface* ui = velg_interface::existing();
    // Asked while the item is still in its parent, because the answer decides whether the parent
    // gets the focus after the removal.
    const bool had_focus = ui && ui->forget_item(this);
    if (!parent_) return;
    container* parent = parent_;
    parent->remove_item(this, false);
    if (had_focus) ui->give_focus_directly(parent);
}

void item::set_label(const std::string& label) {
    // Compared as given: a text with newlines always passes, so its tooltip follows it.
    if (label == label_) return;
    std::string one_line = label;
    std::replace(one_line.begin(), one_line.end(), '\n', ' ');
    label_ = one_line;
    display_label_ = one_line;
    // With automatic sizing the new text may change the size, so the parent has to hear of it;
    // with a fixed size the text is only refitted into the width there is.
    if (auto_size_)
        update_size();
    else
        update_display();
    // Takes the text as given: "a\nb" becomes "a b" in the label but keeps its line break in the
    // tooltip.
    if (label_as_tooltip_) set_tooltip(label);
}

void item::set_alignment(int h, int v) {
    h_alignment_ = h;
    v_alignment_ = v;
}

int item::clamp_to(int value, int minimum, int maximum) {
    return std::min(std::max(value, minimum), maximum);
}

void item::set_size(int w, int h) {
    // An automatically sized item goes on even when the size is the same, since the call must
    // still turn automatic sizing off.
    if (vec2i{w, h} == size_ && !auto_size_) return;
    size_ = {clamp_to(w, min_size_.x, max_size_.x), clamp_to(h, min_size_.y, max_size_.y)};
    // Cleared before the update, which would otherwise compute the size from the label again.
    auto_size_ = false;
    update_size();
}

void item::set_min_size(int w, int h) {
    if (vec2i{w, h} == min_size_) return;
    min_size_ = {w, h};
    // The maximum and the size are lifted along with the minimum: a minimum width of 200 raises a
    // maximum of 150 and a size of 120 to 200.
    max_size_ = {std::max(max_size_.x, w), std::max(max_size_.y, h)};
    size_ = {std::max(size_.x, w), std::max(size_.y, h)};
    update_size();
}

void item::set_max_size(int w, int h) {
    if (vec2i{w, h} == max_size_) return;
    max_size_ = {w, h};
    // The mirror of set_min_size: a maximum width of 80 pulls a minimum of 100 and a size of 120
    // down to 80.
    min_size_ = {std::min(min_size_.x, w), std::min(min_size_.y, h)};
    size_ = {std::min(size_.x, w), std::min(size_.y, h)};
    update_size();
}

void item::set_auto_size(bool auto_size) {
    auto_size_ = auto_size;
    // Turning it off keeps the size as last computed and needs no layout.
    if (auto_size_) update_size();
}

void item::unlock_size(bool update) {
    // A surplus unlock is ignored, so the depth stays at zero or above and a later lock still
    // holds. While an outer lock remains, the update below returns at once.
    if (size_lock_depth_ > 0) --size_lock_depth_;
    if (update) update_size();
}

int item::label_text_width() const {
    const backend& metrics = get_backend();
    return metrics.has_font(font_) ? metrics.text_width(label_, font_) : 0;
}

void item::compute_auto_size() {
    const backend& metrics = get_backend();
    const int height = metrics.has_font(font_) ? metrics.text_height(font_) : 0;
    // The 8 pixels are the ones update_display takes off again, so a label that set the width is
    // shown whole unless the limits cut it.
    size_.x = label_text_width() + 8;
    // A font height of 16 gives 20; 13 gives 16.25, cut to 16.
    size_.y = static_cast<int>(std::trunc(static_cast<double>(height) * 0.25 + height));
    size_.x = clamp_to(size_.x, min_size_.x, max_size_.x);
}

void item::compute_size() {
    if (auto_size_) compute_auto_size();
}

void item::update_size() {
    // The guard also stops the re-entry of a container that resizes a child in its layout.
    if (size_lock_depth_ > 0) return;
    ++size_lock_depth_;
    // The order matters: the label is fitted into the new width, and the parent lays out from the
    // new size.
    compute_size();
    if (fits_label_after_size()) update_display();
    if (parent_) parent_->update_size();
    --size_lock_depth_;
}

void item::update_size_if_resized() {
    if (size_lock_depth_ > 0) return;
    // Read through get_size, which a class may override, so the comparison uses the size that the
    // parent is told.
    const vec2i before = get_size();
    ++size_lock_depth_;
    compute_size();
    if (fits_label_after_size()) update_display();
    if (parent_ && get_size() != before) parent_->update_size();
    --size_lock_depth_;
}

void item::update_display() {
    // The full text stays in label_, so a later widening can bring back characters that were cut.
    // A width of 120 leaves 112 for the text.
    const fitted_text fitted = fit_text(label_, get_width() - 8, font_);
    display_label_ = fitted.text;
    label_size_ = {fitted.width, get_backend().text_height(font_)};
}

void item::set_visible(bool visible) {
    if (visible == visible_) return;
    visibility_time_ = get_time_ms();
    visible_ = visible;
    // Only the parent is updated, as visibility does not change the item's own size.
    if (parent_) parent_->update_size();
}

item::drag_match item::match_drag(const drag_data& drag) const {
    const item_extras& extras = extras_.get();
    // The type is tried first, so a payload that matches both ways counts as by_type, and drop
    // then sends 0 instead of the item's type.
    if (std::ranges::find(extras.accepted_drag_types, drag.type_id) != extras.accepted_drag_types.end())
        return drag_match::by_type;
    if (std::ranges::find(extras.accepted_drag_names, drag.type_name) != extras.accepted_drag_names.end())
        return drag_match::by_name;
    return drag_match::none;
}

void item::set_drop_acceptance(bool accept, std::vector<int> types, std::vector<std::string> names) {
    accept_drop_ = accept;
    // Without extras both lists already read as empty, so none are made; existing extras must
    // still be written, to replace older lists.
    if (types.empty() && names.empty() && !extras_.exists()) return;
    item_extras& extras = extras_.edit();
    extras.accepted_drag_types = std::move(types);
    extras.accepted_drag_names = std::move(names);
}

bool item::accept_drop(const drag_data& drag, vec2i) {
    return accept_drop_ && match_drag(drag) != drag_match::none;
}

void item::set_contextual_menu(std::shared_ptr<contextual_menu> menu) {
    if (menu == get_contextual_menu()) return;
    assert_handler(menu.get() == 0 || menu->get_parent() == 0, "c_menu.get() == 0 || c_menu->get_parent() == 0",
                   KELM_FILE_TEXT, __LINE__, "item::set_contextual_menu : contextual menu already have a parent");
    extras_.edit().menu = std::move(menu);
}

void item::set_tooltip(const std::string& tooltip) {
    // The cells of a large table pass on an empty tooltip at every layout.
    if (tooltip.empty() && !extras_.exists()) return;
    // An empty text is written when extras exist, which clears an earlier tooltip.
    extras_.edit().tooltip = tooltip;
}

bool item::is_inside(vec2i point) const {
    const vec2i size = get_size();
    return point.x >= 0 && point.x < size.x && point.y >= 0 && point.y < size.y;
}

void item::set_parent(container* parent) {
    if (parent_) parent_->remove_item(this, false);
    // Set after the removal, so that leaving the old parent cannot overwrite the new link. Only
    // the link changes here; this does not insert the item into the new parent.
    parent_ = parent;
}

bool item::mouse_event(const mouse_info&) { return false; }

void item::mouse_in(vec2i) {
    hovered_ = true;
    if (cursor_id_ != cursor_arrow) get_backend().set_cursor_shape(cursor_id_);
}

void item::mouse_out() {
    hovered_ = false;
    // The same condition as in mouse_in: an item with the arrow leaves alone a shape set
    // elsewhere.
    if (cursor_id_ != cursor_arrow) get_backend().set_cursor_shape(cursor_arrow);
}

bool item::focus_in(item* gaining) {
    // The parent receives the same `gaining`, so an ancestor running this code compares it with
    // itself and is not marked focused for a descendant.
    focused_ = gaining == this;
    if (parent_) parent_->focus_in(gaining);
    return true;
}

bool item::focus_out(item* gaining) {
    focused_ = false;
    if (parent_) parent_->focus_out(gaining);
    return true;
}

void item::drag_enter(const drag_data& drag, vec2i point) {
    // Cleared first, so that a payload the item does not take removes an earlier highlight;
    // drop_point_ then keeps its old value.
    drag_over_ = false;
    if (match_drag(drag) == drag_match::none) return;
    drop_point_ = point;
    drag_over_ = true;
}

void item::drop(const drag_data& drag, vec2i point) {
    // Only the type and name lists decide here; the drop flag is tested by accept_drop.
    const drag_match match = match_drag(drag);
    if (match != drag_match::none) {
        drop_point_ = point;
        // A match by name tells the application which kind of item took it.
        send_event(make_drop_event(match == drag_match::by_name ? get_type() : 0, drag, point));
    }
    drag_over_ = false;
}

event item::make_drop_event(int type, const drag_data& drag, vec2i point) const {
    // The event carries the receiving item's id, while the caller fields name the payload's
    // source.
    event dropped(type, id_);
    dropped.event_type = event_kind::drop;
    dropped.caller_id = drag.id;
    dropped.caller_string_id = drag.name;
    dropped.i_value = drag.type_id;
    dropped.s_value = drag.type_name;
    dropped.a_data = point.x;
    dropped.b_data = point.y;
    dropped.l_value = drag.indexes;
    dropped.l_value_ids = drag.ids;
    return dropped;
}

void item::save_screenshot(const std::string&) {}

void item::process_event(const event&) {}

void item::set_str_id(const std::string& str_id) {
    // The indexes hold int ids only: string ids are looked up through the tree.
    str_id_ = str_id;
}

const std::string& item::get_deferred_str_id() const {
    // Static because a reference to it is returned and must outlive the call.
    static const std::string none;
    return none;
}

void item::set_id(int id) {
    if (id == id_) return;
    id_ = id;
    reindex();
}

void item::reindex() {
    // Two passes, since the ancestors share the one key and count kept in the item: each has to
    // erase under the old key before an insertion records the new id.
    for (container* at = parent_; at; at = at->parent_) at->index_erase(this);
    for (container* at = parent_; at; at = at->parent_) at->index_insert(this);
}

void item::set_position(int x, int y) {
    position_ = {x, y};
    placement_ = placement_absolute;
}

void item::set_skin_type(int skin_type) {
    skin_type_ = skin_type;
    plain_ = skin_type == 1 || skin_type == 15 || skin_type == 46;
    if (plain_) return;
    const std::optional<vec2i> image = get_backend().skin_image_size(skin_type, 1);
    // set_size clamps the image's size to the limits and ends automatic sizing; an image that is
    // unknown or has an empty side leaves both as they were.
    if (image && image->x > 0 && image->y > 0) set_size(image->x, image->y);
}

void item::set_colors(const rgba& first, const rgba& second) {
    colors_.set(first, second);
    automatic_colors_ = false;
}

void item::set_text_color(const rgba& color) {
    extras_.edit().text_color = color;
}

void item::set_font(const font_description& font) {
    if (font == font_.get()) return;
    font_ = font;
    if (auto_size_)
        update_size();
    else
        update_display();
}

bool item::is_shown() const {
    for (const item* at = this; at; at = at->parent_)
        if (!at->visible_) return false;
    // Without an interface the visible flags alone decide.
    const velg_interface* ui = velg_interface::existing();
    return !ui || ui->is_shown();
}

vec2i item::get_absolute_position() const {
    vec2i absolute;
    for (const item* at = this; at; at = at->parent_) {
        // Each step adds the scroll offset too: a child at (10, 20) in a parent at (100, 50)
        // scrolled by (0, -30) is at (110, 40).
        absolute.x += at->position_.x + at->scroll_offset_.x;
        absolute.y += at->position_.y + at->scroll_offset_.y;
    }
    return absolute;
}

container* item::get_top_container() const {
    const item* top = this;
    while (top->parent_) top = top->parent_;
    // The static cast below depends on this check: an item outside any container is its own top
    // and gives null unless it is a container itself.
    if (top->get_kind() != kind_container) return nullptr;
    return static_cast<container*>(const_cast<item*>(top));
}

void item::send_event(event e) {
    // Only empty fields are filled, so a class can send its own name or string id; the modifiers
    // are overwritten in every case.
    if (e.event_name.empty()) e.event_name = label_;
    if (e.string_id.empty()) e.string_id = str_id_;
    e.key_modifiers_state = get_backend().modifier_keys();
    if (const std::function<void(event&)> callback = event_callback())
        velg_interface::instance().queue_event_with_callback(e, callback, this);
    else
        velg_interface::instance().queue_event(e);
}

void item::send_text_event() {
    event e(get_type(), id_);
    e.event_type = event_kind::text_changed;
    e.s_value = label_;
    e.s_data = extras_.get().previous_label;
    send_event(std::move(e));
}

void item::add_draw_range(int list, draw_range range) {
    if (list < 0) return;
    std::vector<std::vector<draw_range>>& lists = draw_ranges_.edit();
    // A first range for list 2 makes three lists, with 0 and 1 left empty.
    if (lists.size() <= static_cast<size_t>(list)) lists.resize(static_cast<size_t>(list) + 1);
    lists[static_cast<size_t>(list)].push_back(range);
}

std::vector<draw_range> item::get_draw_ranges(int list) const {
    const std::vector<std::vector<draw_range>>& lists = draw_ranges_.get();
    if (list < 0 || static_cast<size_t>(list) >= lists.size()) return {};
    return lists[static_cast<size_t>(list)];
}

void item::draw(vec2i position, float alpha) {
    if (!vertex_arrays_ready_) {
        vertex_arrays_ready_ = true;
        init_vertex_arrays();
    }
    if (vertices_dirty_) {
        fill_vertex_arrays(position, alpha);
        // By default the vertices are refilled at every draw. A class that keeps them must mark
        // them dirty when anything they were computed from changes, the position and alpha
        // included.
        if (keep_vertices_) vertices_dirty_ = false;
    }
    on_draw(position, alpha);
    drawn_frame_ = velg_interface::instance().get_frame_count();
}

void item::fill_vertex_arrays(vec2i, float) {
    // Refills append their ranges, so without this the old ones would be drawn again and the lists
    // would grow each frame. An item that has no lists gets none made.
    if (auto* lists = draw_ranges_.if_made()) lists->clear();
}

void item::on_draw(vec2i, float) {}

template <typename vertex>
void item::draw_vertex_ranges(int list, const vertex_list<vertex>& vertices) const {
    if (!KELM_ASSERT(!vertices.is_mapped(), "gl_vertex_array::draw_arrays : buffer is still mapped")) return;
    for (const draw_range& range : get_draw_ranges(list)) {
        if (range.first_vertex < 0 || range.vertex_count <= 0) continue;
        // Added in 64 bits so that two large values cannot overflow. A range that runs past the
        // end is skipped whole: 4 vertices from 6 need a count of at least 10.
        if (static_cast<int64_t>(range.first_vertex) + range.vertex_count > vertices.count()) continue;
        get_painter().draw_vertices(vertices, range.first_vertex, range.vertex_count, range.primitive_mode);
    }
}

// The template's body is in this source file, so a vertex type used by classes elsewhere needs its
// instantiation here, or linking fails.
template void item::draw_vertex_ranges(int, const vertex_list<vertex_v2f>&) const;
template void item::draw_vertex_ranges(int, const vertex_list<vertex_t2f_v2f>&) const;
template void item::draw_vertex_ranges(int, const vertex_list<vertex_c4f_v2f>&) const;

}  // namespace kelm::velg
