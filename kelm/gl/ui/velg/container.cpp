/*
 * Keeps a tree of owned items with the indexes that find them by id, and answers which item lies
 * under a point. Insertion sets the child's parent, places it in items_ and registers its subtree
 * here and in every ancestor; detach_child_at takes these steps back, so an id lookup reads only
 * the index of the container asked. Items that make their parts on demand are indexed under the
 * parts' id, and id lookups have them made before reading the index. Layout is left to
 * update_size; insert_items, remove_items_at and clear call it once, after their last child.
 */
#include "kelm/gl/ui/velg/container.h"

#include <algorithm>
#include <optional>

#include "kelm/gl/ui/velg/caption_editor.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log.h"
#include "kelm/timing/clock.h"

namespace kelm::velg {
namespace {

// Type 0 accepts any item and is tested first, so get_type is not called then: a plain container
// raises an assertion from it.
bool type_matches(const item& candidate, int type) {
    return type == 0 || candidate.get_type() == type;
}

}  // namespace

// Both are defined here, where the slider header is included, because destroying the extras needs
// the full type of the scroll sliders they own.
container_extras::container_extras() = default;
container_extras::~container_extras() = default;

container::container(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed,
                     vec2i position)
    : item(label, id),
      title_bar_visible_(title_bar_visible),
      fixed_(fixed),
      close_button_(!fixed),
      minimise_button_(!fixed) {
    automatic_colors_ = false;
    position_ = position;
    // During construction this runs the version of this class, even when a derived class overrides
    // it.
    set_visible(visible);
    // The interface's base colour at a quarter of full opacity. The call needs a working
    // interface, unlike the destructor, which copes with none.
    const rgba base = velg_interface::instance().get_base_color();
    set_background_color({base[0], base[1], base[2], 0.25});
}

container::~container() {
    // The children go first and without a layout pass, while the indexes and extras they are
    // unlinked from still exist.
    clear(false);
    // Unlinked directly: leaving through set_parent would lay this dying container out again.
    if (slider* bar = h_scroll_slider()) bar->parent_ = nullptr;
    if (slider* bar = v_scroll_slider()) bar->parent_ = nullptr;
    // The menu bar is shared and may outlive this container, so its parent pointer is cleared
    // before the share is given up.
    if (container_extras* extras = more_.if_made(); extras && extras->menu_bar) {
        extras->menu_bar->parent_ = nullptr;
        extras->menu_bar.reset();
    }
    // Asks for the interface only if there is one, so that a container destroyed after it does not
    // call into it. The scroll sliders are still alive here, being freed with the extras after
    // this body.
    if (velg_interface* ui = velg_interface::existing()) {
        ui->forget_item(h_scroll_slider());
        ui->forget_item(v_scroll_slider());
        if (!parent_) ui->forget_top_container(this);
    }
}

int container::get_type() const {
    KELM_ASSERT(0, "Call to unimplemented function");
    return 0;
}

// size_ keeps the full size while minimised, so restore() only has to drop the flag to bring it
// back.
vec2i container::get_size() const {
    return minimised_ ? title_bar_size_ : size_;
}

void container::set_visible(bool visible) {
    // A repeated call with the same state must not restart the fade, which is timed from
    // visibility_time_.
    if (visible == visible_) return;
    visibility_time_ = get_time_ms();
    visible_ = visible;
    if (parent_) parent_->update_size();
    if (!visible) {
        alpha_ = 0.0f;
        return;
    }
    // Only a container without a parent comes to the foreground and leaves the minimised state
    // when shown; a nested one stays minimised if it was.
    if (!parent_) {
        if (velg_interface* ui = velg_interface::existing()) ui->set_foreground_container(this);
        restore();
    }
}

bool container::focus_out(item* gaining) {
    // Focus moving to a descendant, or into a pop-up opened from inside this container, does not
    // count as leaving it. Focus going to nothing does, since contains_item answers false for
    // null.
    if (hide_on_focus_loss_ && !contains_item(gaining) && !is_in_own_pop_up(gaining)) {
        hide();
        send_container_event(event_kind::pop_up_closed);
    }
    return item::focus_out(gaining);
}

// A pop-up is not among the children, so the link is made through its owner: the candidate must
// lie in the active pop-up, and the item that opened that pop-up must lie in this container.
bool container::is_in_own_pop_up(const item* candidate) const {
    const velg_interface* ui = velg_interface::existing();
    const pop_up_widget* pop_up = ui ? ui->get_active_popup() : nullptr;
    return pop_up && pop_up->contains_item(candidate) && contains_item(pop_up->get_owner_item());
}

void container::process_event(const event& e) {
    if (e.id != id_) return;
    switch (e.event_type) {
        case event_kind::text_changed:
            set_label(e.s_value);
            break;
        case event_kind::resized: {
            // Event data can hold values that do not fit an int. Both sides are converted before
            // either is used, so a bad height does not leave a new width behind.
            const std::optional<int> width = checked_int(e.a_data), height = checked_int(e.b_data);
            if (!width || !height) {
                log_warning << "Resize event for '" << label_ << "' refused: size " << e.a_data << " x " << e.b_data
                            << " is not a size in pixels";
                break;
            }
            set_size(*width, *height);
            container* top = this;
            while (top->parent_) top = top->parent_;
            // The maximised state is cleared on the top of the tree, so a resize event for a
            // nested container also ends it for the window around it.
            top->maximised_ = false;
            break;
        }
        case event_kind::closed:
            hide();
            break;
        case event_kind::minimised:
            minimize();
            break;
        case event_kind::restored:
            restore();
            break;
        default:
            break;
    }
}

void container::send_container_event(int kind) {
    event e(get_type(), id_);
    e.event_type = kind;
    e.string_id = str_id_;
    e.s_value = label_;
    e.a_data = get_width();
    e.b_data = get_height();
    send_event(std::move(e));
}

void container::open_label_editor() {
    if (!title_editable_) return;
    // Reported under the text it has always had.
    if (!assert_handler(get_label_editor() == nullptr, "label_editor_w_ == 0", KELM_FILE_TEXT, __LINE__, nullptr))
        return;
    title_editor_open_ = true;
    // The label is stored before the editor opens, as on_label_editor_event overwrites label_ when
    // the new text is taken.
    extras_.edit().previous_label = label_;
    more_.edit().label_editor = open_caption_editor(
        *this, label_, [this](event& e) { on_label_editor_event(e); },
        [this](vec2i) { return get_absolute_position(); });
}

void container::on_label_editor_event(event& e) {
    // False means the event did not close the editor, and nothing else is done with it. A close
    // without text_changed leaves the label as it was and sends nothing.
    if (!close_caption_editor(*this, more_.edit().label_editor, e)) return;
    title_editor_open_ = false;
    if (e.event_type != event_kind::text_changed) return;
    set_label(e.s_value);
    send_container_event(event_kind::text_changed);
}

void container::set_str_id(const std::string& str_id, bool recursive, bool overwrite) {
    // This returns before the recursion: a container that keeps its own string id also shields
    // everything below it, even when recursive is set.
    if (!overwrite && !str_id_.empty()) return;
    item::set_str_id(str_id);
    if (!recursive) return;
    for (item* child : items_) {
        if (child->get_kind() == kind_container)
            static_cast<container*>(child)->set_str_id(str_id, recursive, overwrite);
        else if (overwrite || child->get_str_id().empty())
            child->set_str_id(str_id);
    }
}

void container::set_in_workspace(bool in_workspace) {
    in_workspace_ = in_workspace;
    for (item* child : items_) {
        if (child->get_kind() == kind_container)
            static_cast<container*>(child)->set_in_workspace(in_workspace);
        else
            child->mark_in_workspace(in_workspace);
    }
}

void container::minimize() {
    if (minimised_) return;
    minimised_ = true;
    // The parent lays out by get_size(), which has just changed to the title bar size.
    if (parent_) parent_->update_size();
}

void container::restore() {
    if (!minimised_) return;
    minimised_ = false;
    if (parent_) parent_->update_size();
}

vec2i container::get_title_bar_size() const {
    return title_bar_visible_ ? title_bar_size_ : vec2i{0, 0};
}

std::vector<item*> container::get_items_by_id(int id, int type) const {
    std::vector<item*> found;
    if (id == invalid_id) return found;
    // The container is not an entry of its own index, so it is added by hand, and without a look
    // at its type.
    if (id == id_) found.push_back(const_cast<container*>(this));
    // This must come before equal_range: making parts changes the index, and the parts would
    // otherwise be absent from the result.
    make_parts_deferred_under(id, type);
    const auto [first, last] = indexes_.get().by_id.equal_range(id);
    for (auto at = first; at != last; ++at)
        if (type_matches(*at->second, type)) found.push_back(at->second);
    return found;
}

std::vector<item*> container::get_items_by_type(int type) {
    std::vector<item*> found;
    collect_items_by_type(type, true, found);
    return found;
}

void container::collect_items_by_type(int type, bool make_parts, std::vector<item*>& found) {
    // Parts made on first use answer as if they had always been there.
    if (make_parts) make_deferred_parts(type, true);
    // A container comes before its children, and children in their order, so
    // get_first_item_of_type gets the first match in tree order. Parts are made before this walk
    // because they may become children of this container.
    if (type == 0 || get_type() == type) found.push_back(this);
    for (item* child : items_) {
        if (child->get_kind() == kind_container)
            static_cast<container*>(child)->collect_items_by_type(type, make_parts, found);
        else if (type_matches(*child, type))
            found.push_back(child);
    }
}

item* container::get_item_by_str_id(int id, const std::string& str_id, int type) {
    if (id == invalid_id && str_id.empty()) return nullptr;
    if (id == id_ && str_id == str_id_) return this;
    // Items without an id are not in the index, so a string id alone needs a walk of the tree.
    if (id == invalid_id) return lowest_with_str_id_only(str_id, type);
    make_parts_deferred_under(id, type);
    const auto [first, last] = indexes_.get().by_id.equal_range(id);
    for (auto at = first; at != last; ++at)
        if (at->second->get_str_id() == str_id && type_matches(*at->second, type)) return at->second;
    return nullptr;
}

item* container::lowest_with_str_id_only(const std::string& str_id, int type) {
    make_parts_deferred_with(str_id, type);
    item* lowest = nullptr;
    // The parts that could match are made above; the others stay unmade.
    std::vector<item*> candidates;
    collect_items_by_type(type, false, candidates);
    for (item* candidate : candidates) {
        const bool matches = candidate->get_id() == invalid_id && candidate->get_str_id() == str_id;
        // std::less gives a total order over unrelated pointers, which the built-in < does not
        // promise.
        if (matches && (!lowest || std::less<item*>()(candidate, lowest))) lowest = candidate;
    }
    return lowest;
}

item* container::get_item(int id, int type) {
    if (id == invalid_id) return nullptr;
    if (id == id_) return this;
    make_parts_deferred_under(id, type);
    const auto [first, last] = indexes_.get().by_id.equal_range(id);
    // Entries sharing an id are sorted by address, so among several matches the one at the lowest
    // address is answered, not the first in the tree.
    for (auto at = first; at != last; ++at)
        if (type_matches(*at->second, type)) return at->second;
    return nullptr;
}

item* container::get_item_at_index(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
    return items_[static_cast<size_t>(index)];
}

item* container::get_item_at_index_of_type(int index, int type) const {
    item* child = get_item_at_index(index);
    if (!child || type == 0) return child;
    // The interface judges the type here, not type_matches, so the answer need not be equality
    // with get_type().
    return velg_interface::instance().check_item_type(child, type) ? child : nullptr;
}

item* container::get_first_item_of_type(int type) {
    const std::vector<item*> found = get_items_by_type(type);
    return found.empty() ? nullptr : found.front();
}

bool container::contains_item(const item* candidate) const {
    if (!candidate) return false;
    // The scroll sliders and the menu bar are not in items_, yet they count as inside: focus
    // moving to them must not hide a container that hides on focus loss.
    if (candidate == this || candidate == h_scroll_slider() || candidate == v_scroll_slider()) return true;
    if (held_menu() && held_menu()->contains_item(candidate)) return true;
    for (const item* child : items_) {
        if (child == candidate) return true;
        if (child->get_kind() == kind_container && static_cast<const container*>(child)->contains_item(candidate))
            return true;
    }
    return false;
}

void container::set_children_enabled(bool enabled) {
    for (item* child : items_) child->set_enabled(enabled);
}

void container::set_children_visible(bool visible) {
    for (item* child : items_) child->set_visible(visible);
}


void container::set_margin(int margin) {
    margin_ = margin;
    update_size();
}

void container::set_spacing(int spacing) {
    spacing_ = spacing;
    update_size();
}

void container::set_layout_mode(int mode) {
    layout_mode_ = mode;
    update_size();
}

void container::set_child_alignment(int across, int along) {
    child_alignment_ = {across, along};
    update_size();
}

void container::set_title_bar_visible(bool visible) {
    title_bar_visible_ = visible;
    update_size();
}

void container::set_close_button(bool shown, int skin_type) {
    close_button_ = shown;
    close_skin_type_ = skin_type;
}

void container::set_minimize_allowed(bool allowed) {
    minimise_button_ = allowed;
    // A minimised container is restored at once, because it loses the title-bar button that would
    // bring it back.
    if (!allowed) restore();
}

void container::set_scroll_policy(int horizontal, int vertical) {
    h_scroll_policy_ = horizontal;
    v_scroll_policy_ = vertical;
    update_size();
}

void container::index_insert(item* entry) {
    // An item already held elsewhere keeps its key; a fresh one takes its current id.
    if (entry->index_key_.count == 0) {
        // An item without an id of its own is filed under the id of the parts it will make. With
        // neither, it gets no entry and its count stays 0.
        const int key = entry->id_ != invalid_id ? entry->id_ : entry->get_deferred_id();
        if (key == invalid_id) return;
        entry->index_key_.id = key;
    }
    const bool stands_in = entry->id_ == invalid_id && entry->get_deferred_id() == entry->index_key_.id;
    id_indexes& indexes = indexes_.edit();
    const bool added = stands_in ? indexes.stand_ins[entry->index_key_.id].insert(entry).second
                                 : indexes.by_id.emplace(entry->index_key_.id, entry).second;
    // The count is the number of indexes holding the item. A second registration in the same index
    // adds nothing and must not raise it, or the key would stay fixed after the last removal.
    if (added) ++entry->index_key_.count;
}

void container::index_erase(item* entry) {
    if (entry->index_key_.count == 0) return;
    const std::pair<int, item*> key{entry->index_key_.id, entry};
    id_indexes* indexes = indexes_.if_made();
    // Erases under the registered key, not the current id: an item registered as 42 is still found
    // under 42 if its id_ has become 50. Both indexes are tried because it may have been filed in
    // either, and the count drops only when an entry was really removed.
    if (indexes && (indexes->by_id.erase(key) > 0 || erase_stand_in(indexes->stand_ins, key))) --entry->index_key_.count;
}

bool container::erase_stand_in(stand_in_index& stand_ins, const std::pair<int, item*>& key) {
    const auto under = stand_ins.find(key.first);
    if (under == stand_ins.end() || under->second.erase(key.second) == 0) return false;
    if (under->second.empty()) stand_ins.erase(under);
    return true;
}

void container::make_parts_deferred_with(const std::string& str_id, int type) {
    // Every item without parts to make holds the empty one.
    if (str_id.empty()) return;
    if (get_deferred_str_id() == str_id) make_deferred_parts(type, true);
    // Only containers are followed; the index cannot help, as it is keyed by the int id.
    for (item* child : items_)
        if (child->get_kind() == kind_container) static_cast<container*>(child)->make_parts_deferred_with(str_id, type);
}

void container::make_parts_deferred_under(int id, int type) const {
    // A cell asked for its own parts is no entry of its own index.
    if (get_deferred_id() == id) const_cast<container*>(this)->make_deferred_parts(type, false);
    const stand_in_index& deferred = indexes_.get().stand_ins;
    const auto under = deferred.find(id);
    if (under == deferred.end()) return;
    // In address order, as the parts were always made.
    std::vector<item*> standing_in(under->second.begin(), under->second.end());
    std::sort(standing_in.begin(), standing_in.end(), std::less<item*>());
    // Making the parts takes each item out of the index walked above.
    for (item* owner : standing_in) owner->make_deferred_parts(type, false);
}

void container::register_item(item* child) {
    index_insert(child);
    if (child->get_kind() != kind_container) return;
    // Everything goes into the index of the container this was called on, not of the nested ones,
    // which have registered their own descendants already.
    for (item* grandchild : static_cast<container*>(child)->items_) register_item(grandchild);
}

void container::unregister_item(item* child) {
    if (child->get_kind() == kind_container) {
        const std::vector<item*>& below = static_cast<container*>(child)->items_;
        // Children leave before their container and in reverse order, the mirror of register_item.
        for (auto at = below.rbegin(); at != below.rend(); ++at) unregister_item(*at);
    }
    index_erase(child);
}

bool container::is_self_or_ancestor(const item* candidate) const {
    for (const container* at = this; at; at = at->parent_)
        if (at == candidate) return true;
    return false;
}

void container::detach_child_at(size_t index, bool destroy) {
    item* child = items_[index];
    // The indexes hold plain pointers, so each ancestor has to forget the subtree while it is
    // still whole and parent_ still leads upwards.
    for (container* at = parent_; at; at = at->parent_) at->unregister_item(child);
    unregister_item(child);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    // Folding must never reach an item that is no longer here, whichever ancestor folds it.
    for (container* at = this; at; at = at->parent_) {
        if (container_extras* extras = at->more_.if_made()) {
            // A fold item may sit deep inside the removed child, so the whole subtree is checked.
            // This has to happen before the delete below, because contains_item walks the child.
            std::erase_if(extras->fold_items, [child](const item* fold_item) {
                return fold_item == child || (child->get_kind() == kind_container &&
                                              static_cast<const container*>(child)->contains_item(fold_item));
            });
        }
    }
    // Cleared before the delete: a child container empties itself in its destructor, and with a
    // parent left it would climb back into these ancestors for each of its own children.
    child->parent_ = nullptr;
    if (destroy) delete child;
}

void container::clear(bool update) {
    const bool had_children = !items_.empty();
    while (!items_.empty()) detach_child_at(items_.size() - 1, true);
    // An empty container is not laid out again. The destructor passes false, as a layout of a
    // dying container is of no use.
    if (had_children && update) update_size();
}

void container::insert_item_at(int index, item* child) {
    // Reported under the name the callers know the argument by.
    if (!assert_handler(child != nullptr, "item != 0", KELM_FILE_TEXT, __LINE__, nullptr)) return;
    if (!accepts_child(child)) return;
    child->set_parent(this);
    // A negative index or one at or past the end appends, which is how insert_item adds with -1.
    // The index is compared with the list as it stands after set_parent.
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
        items_.push_back(child);
    else
        items_.insert(items_.begin() + index, child);
    // Registered at each level up to the top, so that any ancestor finds the item by id without
    // descending.
    for (container* at = this; at; at = at->parent_) at->register_item(child);
    update_size();
}

bool container::accepts_child(const item* child) const {
    // If A holds B, inserting A into B is refused: the loops that follow parent_ upwards would
    // otherwise never end.
    return KELM_ASSERT(!is_self_or_ancestor(child),
                       "container::insert_item_at : a container cannot hold itself or one of its ancestors");
}

void container::insert_items(std::vector<item*> children) {
    for (item* child : children) {
        // A null or refused child is skipped and the rest are still inserted; ownership of a
        // skipped one is not taken.
        if (!child || !accepts_child(child)) continue;
        child->set_parent(this);
        items_.push_back(child);
        for (container* at = this; at; at = at->parent_) at->register_item(child);
    }
    update_size();
}

void container::remove_item(item* child, bool destroy) {
    const auto found = std::ranges::find(items_, child);
    // With destroy false the caller owns the child from here on. The layout below is refreshed
    // even when the child was not found.
    if (found != items_.end()) detach_child_at(static_cast<size_t>(found - items_.begin()), destroy);
    update_size();
}

void container::remove_items(const std::vector<int>& indexes, bool destroy) {
    std::vector<item*> listed;
    // Indexes are turned into pointers before anything is removed, since each removal shifts the
    // later children. With a, b, c and indexes {0, 1} this takes a and b; removing by index in
    // turn would take a and c. Indexes out of range are dropped.
    for (const int index : indexes)
        if (item* child = get_item_at_index(index)) listed.push_back(child);
    delete_items(listed, destroy);
}

void container::delete_items(const std::vector<item*>& children, bool destroy) {
    lock_size();
    for (item* child : children) {
        // Looked up afresh for each child, as earlier removals have moved the positions. One that
        // is not a direct child is skipped.
        const auto found = std::ranges::find(items_, child);
        if (found != items_.end()) detach_child_at(static_cast<size_t>(found - items_.begin()), destroy);
    }
    unlock_size(true);
}

void container::remove_item_at(int index, bool destroy) {
    if (item* child = get_item_at_index(index)) remove_item(child, destroy);
}

void container::remove_items_at(int start, int count) {
    if (start < 0) return;
    // Limited to what is there: with 5 children, start 3 and count 10 this gives 2. A start past
    // the end or a negative count gives nothing to do.
    const int removed = std::min(count, static_cast<int>(items_.size()) - start);
    if (removed <= 0) return;
    // The position stays the same because each removal moves the next child into it. The children
    // are deleted, not handed back.
    for (int n = 0; n < removed; ++n) detach_child_at(static_cast<size_t>(start), true);
    update_size();
}

void container::set_menu(std::shared_ptr<menu> menu_bar) {
    // Setting the bar already held changes nothing, so its parent link is not cleared and no
    // layout runs. A null bar removes the menu.
    if (menu_bar == more_.get().menu_bar) return;
    std::shared_ptr<menu>& held = more_.edit().menu_bar;
    // The old bar may live on elsewhere: it must not keep pointing here.
    if (held) held->parent_ = nullptr;
    held = std::move(menu_bar);
    if (held) held->set_parent(this);
    update_size();
}

bool container::is_on_resize_grip(vec2i point) const {
    if (!resizable_) return false;
    const vec2i size = get_size();
    // The grip is a square of the scroll bar size with its edges included: in a 200 x 100
    // container with 16-pixel bars, x from 184 to 200 and y from 84 to 100.
    return point.x >= size.x - scroll_bar_size_.x && point.x <= size.x && point.y >= size.y - scroll_bar_size_.y &&
           point.y <= size.y;
}

// Takes a point in this container's coordinates and asks the parts from the front backwards: title
// bar, grip, menu bar, scroll sliders, children, and last the container itself. The first one hit
// is the answer, so a changed order changes which part gets the pointer where two overlap.
item* container::get_item_at(vec2i p, const hit_test_options& options) {
    if (!visible_ || !enabled_) return nullptr;
    const bool flag_ok = !options.accept_all_buttons_only || accept_all_buttons_;
    const vec2i extent = minimised_ ? get_title_bar_size() : size_;
    // An unclipped container skips this test because its children may be drawn, and so be hit,
    // outside its rectangle.
    if (!unclipped_ && (p.x < 0 || p.x > extent.x || p.y < 0 || p.y > extent.y)) return nullptr;
    if (title_bar_visible_ && flag_ok && p.y <= title_bar_size_.y) return this;
    if (flag_ok && is_on_resize_grip(p)) return this;
    if (held_menu() && !options.containers_only && flag_ok) {
        const vec2i at = held_menu()->get_position();
        if (item* hit = held_menu()->get_item_at({p.x - at.x, p.y - at.y}, options)) return hit;
    }
    if (!options.containers_only && flag_ok) {
        for (slider* bar : {h_scrolling_ ? h_scroll_slider() : nullptr,
                            v_scrolling_ ? v_scroll_slider() : nullptr}) {
            if (!bar) continue;
            const vec2i q{p.x - bar->get_position().x, p.y - bar->get_position().y};
            if (q.x >= 0 && q.x <= bar->get_width() && q.y >= 0 && q.y <= bar->get_height()) return bar;
        }
    }
    const int ox = h_scrolling_ && h_scroll_slider()
                       ? static_cast<int>((content_size_.x - size_.x) * h_scroll_slider()->get_value())
                       : 0;
    // The content is shifted by the hidden height times the slider value: content 500, size 200
    // and value 0.5 give 150. A point at y 30 then lies at 30 - 160 + 150 = 20 in a child placed
    // at y 160.
    const int oy = v_scrolling_ && v_scroll_slider()
                       ? static_cast<int>((content_size_.y - size_.y) * v_scroll_slider()->get_value())
                       : 0;
    // Backwards, because later children are drawn over earlier ones and the topmost must answer.
    for (auto at = items_.rbegin(); at != items_.rend(); ++at) {
        item* child = *at;
        if (!child->is_visible()) continue;
        const vec2i local{p.x - child->get_position().x + ox, p.y - child->get_position().y + oy};
        if (child->get_kind() == kind_container && options.descend) {
            if (item* hit = static_cast<container*>(child)->get_item_at(local, options)) return hit;
            // A nested container that finds nothing is passed over, not tested as a plain item, so
            // that siblings behind it can still be hit.
            continue;
        }
        if (options.containers_only || (options.accept_all_buttons_only && !child->get_accept_all_buttons())) continue;
        const vec2i size = child->get_size();
        // The rectangle is tested first, edges included; is_inside then lets an item refuse points
        // within it.
        if (local.x >= 0 && local.x <= size.x && local.y >= 0 && local.y <= size.y && child->is_inside(local))
            return child;
    }
    // No part took the point. The container answers for itself only if the options allow it; null
    // lets the caller try what lies behind.
    return is_inside(p) && flag_ok ? this : nullptr;
}

}  // namespace kelm::velg
