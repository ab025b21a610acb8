// The container's size and layout pass: content size, automatic size, scroll sliders, child
// offsets, the title bar's width and text, and the placement of aligned and stacked children.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/item_watch_list.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/gl/ui/velg/slider.h"

namespace kelm::velg {
namespace {

// The visible children placed by the layout (by_layout) or on their own, seen in place rather
// than copied: the layout passes of a large table run once per row and cell.
class placed_children {
public:
    // A forward iterator that stops on matching children without copying the list; `end_` travels
    // with it so that skipping cannot run past the last child.
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = item*;
        using difference_type = std::ptrdiff_t;
        using pointer = item* const*;
        using reference = item* const&;

        iterator(std::vector<item*>::const_iterator at, std::vector<item*>::const_iterator end, bool by_layout)
            : at_(at), end_(end), by_layout_(by_layout) {
            // Moves on at once, so that begin() already stands on a match, or equals end() when
            // nothing matches.
            skip();
        }
        reference operator*() const { return *at_; }
        iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

    private:
        // A child matches when it is visible and its being placed by the layout equals by_layout_;
        // true picks the laid-out children, false the absolute and anchored ones. Hidden children
        // belong to neither walk and so take no room.
        void skip() {
            while (at_ != end_ && !((*at_)->is_visible() && ((*at_)->get_placement() == placement_layout) == by_layout_))
                ++at_;
        }
        std::vector<item*>::const_iterator at_;
        std::vector<item*>::const_iterator end_;
        bool by_layout_;
    };

    placed_children(const std::vector<item*>& children, bool by_layout) : children_(children), by_layout_(by_layout) {}
    iterator begin() const { return {children_.begin(), children_.end(), by_layout_}; }
    iterator end() const { return {children_.end(), children_.end(), by_layout_}; }

private:
    // Held by reference: the vector must outlive this view, and adding or removing children during
    // a walk would invalidate the iterators.
    const std::vector<item*>& children_;
    bool by_layout_;
};

vec2i max_of(vec2i a, vec2i b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Anchor of placement codes 2 to 10 along one axis: 0 start, 1 middle, 2 end.
int anchor_column(int placement) {
    // Codes run row by row through a 3 by 3 grid. Code 6 gives (6 - 2) % 3 = 1 here and (6 - 2) /
    // 3 = 1 in anchor_row, the centre; code 10 gives 2 and 2, the bottom right.
    return (placement - placement_top_left) % 3;
}
int anchor_row(int placement) {
    return (placement - placement_top_left) / 3;
}

}  // namespace

// The order matters: the offsets are computed from the content size and the scrolling flags that
// layout_children sets.
void container::compute_size() {
    layout_children();
    compute_scroll_offsets();
}

// Gives 0 without a menu, so callers can add it to their sums without a test of their own.
int container::menu_height() const {
    return held_menu() ? held_menu()->get_height() + 4 : 0;
}

// Measures first and places last: the content size follows from the children, the automatic size
// from the content, the scroll bars from both, and align_children needs all of these settled. Grid
// children are the exception, as place_grid measures and moves them in one go.
void container::layout_children() {
    compute_title_width();
    content_size_ = {margin_, margin_};
    if (held_menu()) {
        held_menu()->set_auto_size(true);
        content_size_.x = std::max(content_size_.x, held_menu()->get_width());
    }
    const int menu_h = menu_height();
    // Sums are taken wide: a state text may give extents at the int limits.
    const int64_t top = int64_t{get_title_bar_size().y} + menu_h + margin_;

    // An absolute child reaches to its position plus its size; an anchored one just reserves its
    // size after the margin and the top, since its place is not known yet. With margin 8 and top
    // 30, a 50 by 20 child needs 150 by 60 at absolute (100, 40), but 58 by 50 when anchored.
    for (const item* child : placed_children(items_, false)) {
        const vec2i size = child->get_size();
        const vec2i from = child->get_placement() == placement_absolute ? child->get_position() : vec2i{0, 0};
        const int64_t right = int64_t{size.x} + (child->get_placement() == placement_absolute ? from.x : margin_);
        const int64_t bottom = int64_t{size.y} + (child->get_placement() == placement_absolute ? from.y : top);
        content_size_ = max_of(content_size_, {saturating_int(right), saturating_int(bottom)});
    }

    auto placed = placed_children(items_, true);
    // One gap fewer than there are children; the lower bound keeps an empty container from
    // counting -1 gaps and shifting the size by one spacing.
    const int64_t gaps = std::max<int64_t>(0, std::distance(placed.begin(), placed.end()) - 1);
    if (layout_mode_ == layout_vertical) {
        int64_t y = top + gaps * spacing_;
        for (const item* child : placed) {
            content_size_.x = std::max(content_size_.x, saturating_int(int64_t{child->get_width()} + margin_));
            y += child->get_height();
        }
        // The children's widths were taken with the leading margin; the closing margin is added
        // once, after the widest is known.
        content_size_.x = saturating_int(int64_t{content_size_.x} + margin_);
        content_size_.y = saturating_int(std::max<int64_t>(y, content_size_.y) + margin_);
    } else if (layout_mode_ == layout_horizontal) {
        int64_t x = margin_ + gaps * spacing_;
        for (const item* child : placed) {
            x += child->get_width();
            content_size_.y = std::max(content_size_.y, saturating_int(top + child->get_height()));
        }
        content_size_.x = saturating_int(std::max<int64_t>(x, content_size_.x) + margin_);
        content_size_.y = saturating_int(int64_t{content_size_.y} + margin_);
    } else if (layout_mode_ == layout_grid) {
        // place_grid needs the count and access by index, which the filtering iterator does not
        // offer, hence the copy here.
        place_grid(top, std::vector<item*>(placed.begin(), placed.end()));
    }

    // Content beyond max_size_ stays outside the container, which is what lets scroll bars appear
    // on an automatically sized one.
    if (auto_size_)
        size_ = {clamp_to(content_size_.x, min_size_.x, max_size_.x), clamp_to(content_size_.y, min_size_.y, max_size_.y)};
    scroll_bar_layout(menu_h);
    // Must follow scroll_bar_layout. With width 200, content 150 and 14 for a vertical bar, 164
    // still fits; had the content been raised to 200 first, 214 would call for a horizontal bar
    // too. Raising it here keeps the scroll range of a container with a set size from going
    // negative.
    if (!auto_size_) content_size_ = max_of(content_size_, size_);
    // Taken from the final width, as scroll_bar_layout may have widened an automatically sized
    // container.
    title_bar_size_.x = size_.x;
    if (held_menu()) {
        held_menu()->set_size(size_.x, held_menu()->get_height());
        held_menu()->set_position(0, get_title_bar_size().y);
    }
    align_children();
}

void container::place_grid(int64_t top, const std::vector<item*>& placed) {
    if (placed.empty()) return;
    // Starting at 1 by 1 keeps the division by cell.x valid when the children have no size yet.
    // The largest width and the largest height may come from different children.
    vec2i cell{1, 1};
    for (const item* child : placed) cell = max_of(cell, child->get_size());
    // scroll_bar_layout runs after this, so v_scrolling_ still tells the outcome of the previous
    // pass.
    const int64_t slider_room = v_scrolling_ && v_scroll_slider() ? int64_t{v_scroll_slider()->get_width()} + 2 : 0;
    const int64_t available = int64_t{auto_size_ ? max_size_.x : size_.x} - 2 * int64_t{margin_} - slider_room;
    // As many columns as cells fit, fewer while the gaps between them do not; also for a
    // negative spacing, which never adds a column.
    int64_t columns = available / cell.x;
    while (columns > 1 && columns * cell.x + (columns - 1) * spacing_ > available) --columns;
    const int64_t count = static_cast<int64_t>(placed.size());
    // At least one column even when nothing fits or the available width is negative, and no more
    // than there are children, so that a short single row does not claim empty columns.
    const int64_t per_row = std::min(std::max<int64_t>(columns, 1), count);
    // Division rounded up: 7 children at 3 per row give (7 + 2) / 3 = 3 rows.
    const int64_t rows = (count + per_row - 1) / per_row;
    const int64_t needed_width = per_row * cell.x + (per_row - 1) * spacing_ + margin_;
    const int64_t needed_height = top + margin_ + rows * cell.y + (rows - 1) * spacing_;
    content_size_.x = saturating_int(std::max<int64_t>(needed_width, content_size_.x) + margin_);
    content_size_.y = saturating_int(std::max<int64_t>(needed_height, content_size_.y) + margin_);

    for (int64_t n = 0; n < count; ++n) {
        // Fills row by row: with 3 per row, child 4 lands in column 1 of row 1, counted from 0.
        const int64_t column = n % per_row;
        const int64_t row = n / per_row;
        placed[static_cast<size_t>(n)]->move_to({saturating_int(margin_ + column * (int64_t{cell.x} + spacing_)),
                                                 saturating_int(top + row * (int64_t{cell.y} + spacing_))});
    }
}

// Decides which bars are needed, and each bar takes room that may call for the other. Take a fixed
// 200 by 100 container, content 195 by 120 and bars needing 12: the width fits, the height does
// not, and the vertical bar raises the content width to 207, so the second horizontal test
// succeeds. The vertical test needs no repeat, because that second test can turn true only after a
// vertical bar was added.
void container::scroll_bar_layout(int menu_h) {
    h_scrolling_ = false;
    v_scrolling_ = false;
    const auto needs_horizontal = [this] {
        return h_scroll_policy_ == scroll_always ||
               (h_scroll_policy_ == scroll_when_needed && content_size_.x > size_.x);
    };
    const auto use_horizontal = [this] {
        create_horizontal_scroll_slider();
        const int room = h_scroll_slider()->get_height() + 2;
        content_size_.y = saturating_int(int64_t{content_size_.y} + room);
        // An automatically sized container grows by the bar's room as far as its maximum allows,
        // so the bar takes less from the visible content.
        if (auto_size_) size_.y = std::min(saturating_int(int64_t{size_.y} + room), max_size_.y);
        h_scrolling_ = true;
    };
    if (needs_horizontal()) use_horizontal();
    if (v_scroll_policy_ == scroll_always || (v_scroll_policy_ == scroll_when_needed && content_size_.y > size_.y)) {
        create_vertical_scroll_slider();
        const int room = v_scroll_slider()->get_width() + 2;
        content_size_.x = saturating_int(int64_t{content_size_.x} + room);
        if (auto_size_) size_.x = std::min(saturating_int(int64_t{size_.x} + room), max_size_.x);
        v_scrolling_ = true;
    }
    if (!h_scrolling_ && needs_horizontal()) use_horizontal();
    place_scroll_sliders(menu_h);
}

void container::place_scroll_sliders(int menu_h) {
    const int title_h = get_title_bar_size().y;
    if (h_scrolling_) {
        // Leaves the corner free where the resize grip or the other bar lies.
        const int reserve = resizable_ || v_scrolling_ ? scroll_bar_size_.x : 0;
        const int width = size_.x - reserve - 4;
        // In a container too small for the bar, the slider keeps its former length rather than
        // getting a zero or negative one.
        if (width > 0) h_scroll_slider()->set_size(width, h_scroll_slider()->get_height());
        h_scroll_slider()->set_position(2, size_.y - h_scroll_slider()->get_height());
    }
    if (v_scrolling_) {
        const int reserve = resizable_ || h_scrolling_ ? scroll_bar_size_.y : 0;
        const int height = size_.y - menu_h - reserve - title_h - 4;
        if (height > 0) v_scroll_slider()->set_size(v_scroll_slider()->get_width(), height);
        v_scroll_slider()->set_position(size_.x - v_scroll_slider()->get_width(), menu_h + title_h + 2);
    }
}

// Makes a bar whose changes move the children through compute_scroll_offsets. The callback holds a
// plain pointer to this container, so the bar must not be handed to another or outlive this one.
std::unique_ptr<slider> container::make_scroll_slider(bool vertical) {
    auto bar = std::make_unique<slider>("", invalid_id, 0.0, 0.0, 1.0);
    bar->set_wheel_changes_value(true);
    bar->set_vertical(vertical);
    // Held by the container beside its children: not among them, not in the index.
    bar->set_parent(this);
    // The scroll-bar thickness is a fallback: the skin's scroll-bar image gives the real one.
    bar->set_size(vertical ? scroll_bar_size_.x : size_.x, vertical ? size_.y : scroll_bar_size_.y);
    bar->set_skin_type(skin_scroll_bar);
    bar->set_callback([this](event&) { compute_scroll_offsets(); });
    return bar;
}

// Made on first need and kept when scrolling is switched off again; the scrolling flags, not the
// slider's existence, tell whether it is in use.
void container::create_horizontal_scroll_slider() {
    if (!h_scroll_slider()) more_.edit().h_scroll_slider = make_scroll_slider(false);
}

void container::create_vertical_scroll_slider() {
    if (!v_scroll_slider()) more_.edit().v_scroll_slider = make_scroll_slider(true);
}

// Turns slider values into pixel shifts: content 500 in a height of 200 at value 0.5 gives 300 *
// -0.5 = -150, moving the children up. An axis that does not scroll gets 0, which also clears an
// earlier shift.
void container::compute_scroll_offsets() {
    vec2i offset;
    if (h_scrolling_ && h_scroll_slider())
        offset.x = static_cast<int>((content_size_.x - size_.x) * -h_scroll_slider()->get_value());
    if (v_scrolling_ && v_scroll_slider())
        offset.y = static_cast<int>((content_size_.y - size_.y) * -v_scroll_slider()->get_value());
    for (item* child : items_) child->set_scroll_offset(offset);
}

// Takes a share of the scroll range, not pixels. Values outside the slider's limits are clamped,
// and the children's offsets are refreshed even when the value stays the same.
void container::set_scroll_position(double v) {
    if (!v_scrolling_ || !v_scroll_slider()) return;
    slider& bar = *v_scroll_slider();
    if (v != bar.get_value()) bar.set_value(std::clamp(v, bar.get_min_value(), bar.get_max_value()));
    compute_scroll_offsets();
}

// Zero or negative while the content is at least as tall as the container, matching the shift
// given to the children; ensure_row_visible turns the sign round.
int container::get_vertical_scroll_offset() const {
    if (!v_scrolling_ || !v_scroll_slider()) return 0;
    return static_cast<int>((content_size_.y - size_.y) * -v_scroll_slider()->get_value());
}

// The share of the content width that does not fit: 500 in 200 gives 0.6.
double container::get_h_scroll_ratio() const {
    if (!h_scrolling_ || content_size_.x <= size_.x) return 0.0;
    return static_cast<double>(content_size_.x - size_.x) / content_size_.x;
}

// Scrolls by one row at most per call, which suits a selection moving row by row; a distant row
// takes several calls. With rows of 20, spacing 2 and height 100, row 4 ends at 5 * 20 + 4 * 2 =
// 108, so an unscrolled list shifts by 22.
void container::ensure_row_visible(container* list, int row, int row_height, int spacing) {
    if (!list) return;
    const int shift = -list->get_vertical_scroll_offset();
    const int height = list->get_height();
    int new_shift = shift;
    if (shift + height < (row + 1) * row_height + row * spacing)
        new_shift = shift + row_height + spacing;
    else if (row * (row_height + spacing) >= shift)
        return;
    else
        new_shift = shift - row_height - spacing;
    const int overflow = list->content_size_.y - height;
    // The pixel shift becomes a share of the range, and the test keeps the divisor above zero. A
    // shift past either end is clamped by set_scroll_position.
    if (overflow > 0) list->set_scroll_position(static_cast<double>(new_shift) / overflow);
}

// The search starts with this container itself, so the result may be the caller; null means that
// nothing up the chain scrolls vertically.
container* container::get_scrollable_parent() {
    for (container* at = this; at; at = at->parent_)
        if (at->v_scrolling_ && at->v_scroll_slider()) return at;
    return nullptr;
}

void container::toggle_folded() {
    if (!foldable_) return;
    const std::vector<item*>& fold_items = more_.get().fold_items;
    // Without items there is nothing to fold, so the container stops being foldable and its fold
    // button goes too.
    if (fold_items.empty()) {
        foldable_ = false;
        return;
    }
    folded_ = !folded_;
    // Showing or hiding an item lays its containers out again, and a layout may delete items of
    // the list (a tab widget makes its tabs anew), which then leave it: walk a watched copy.
    const item_watch_list watched(fold_items);
    for (size_t n = 0; n < watched.size(); ++n)
        if (item* fold_item = watched.at(n)) fold_item->set_visible(!folded_);
    // The parent is laid out again because showing or hiding the items can change the room this
    // container takes.
    if (parent_) parent_->update_size();
}

// Records sizes for restore_saved_sizes. Automatically sized containers are not recorded, as their
// size follows from their content, but the walk still goes down into them.
void container::store_child_sizes() {
    for (item* child : items_) {
        if (child->get_kind() != kind_container) continue;
        auto* inner = static_cast<container*>(child);
        if (!inner->auto_size_) {
            container_extras& kept = inner->more_.edit();
            kept.old_size = inner->size_;
            kept.old_container_size = inner->content_size_;
        }
        inner->store_child_sizes();
    }
}

void container::save_size_for_restore() {
    container_extras& kept = more_.edit();
    kept.old_position = position_;
    kept.old_size = size_;
    kept.old_container_size = content_size_;
}

// Puts back what save_size_for_restore and store_child_sizes kept. The position is restored for
// this container alone; nested ones get their sizes back. A value that was not saved leaves the
// current one in place.
void container::restore_saved_sizes() {
    if (const std::optional<vec2i> at = more_.get().old_position) set_position(at->x, at->y);
    const auto restore_one = [](container& at) {
        const container_extras& kept = at.more_.get();
        if (kept.old_size) at.size_ = *kept.old_size;
        if (kept.old_container_size) at.content_size_ = *kept.old_container_size;
        at.maximised_ = false;
        // The fields are assigned directly, so the need to redraw has to be marked here.
        at.vertices_dirty_ = true;
    };
    restore_one(*this);
    const std::function<void(container&)> restore_nested = [&](container& parent) {
        for (item* child : parent.items_) {
            if (child->get_kind() != kind_container) continue;
            auto& inner = static_cast<container&>(*child);
            if (!inner.auto_size_) restore_one(inner);
            restore_nested(inner);
        }
    };
    restore_nested(*this);
}

// A square as high as the title text plus a gap of 5, so text 16 high gives 21; no room is kept
// until the texture is loaded.
int container::title_icon_room() const {
    return get_backend().is_texture_loaded(more_.get().title_icon.get()) ? label_size_.y + 5 : 0;
}

void container::compute_title_width() {
    if (!title_bar_visible_) return;
    title_bar_size_.x = std::max(0, label_size_.x + 40) + title_icon_room();
}

// The title width has to be computed first, since the minimum is read from it; a hidden title bar
// keeps its earlier width.
void container::fit_min_size_to_title_bar() {
    compute_title_width();
    const vec2i title = get_title_bar_size();
    set_min_size(title.x, title.y + scroll_bar_size_.y);
}

void container::set_title_icon(std::shared_ptr<gl::texture> icon) {
    more_.edit().title_icon = std::move(icon);
    update_size();
}

// Cuts the title to the room left by the buttons and the icon. At width 300 with two buttons of 16
// and no icon, 300 - 32 - 10 = 258 remain. The icon's room uses the text height of the previous
// run, because label_size_ is set last.
void container::update_display() {
    if (!title_bar_visible_) {
        display_label_.clear();
        label_size_ = {0, 0};
        return;
    }
    const int buttons = (close_button_ ? 1 : 0) + (minimise_button_ ? 1 : 0) + (help_button_ ? 1 : 0);
    const int room = size_.x - buttons * scroll_bar_size_.x - title_icon_room() - 10;
    const fitted_text fitted = fit_text(label_, room, font_);
    display_label_ = fitted.text;
    label_size_ = {fitted.width, get_backend().text_height(font_)};
}

void container::align_children() {
    // Taken wide like the content size: the extents may lie at the int limits.
    const int64_t left = margin_;
    const int64_t top = int64_t{get_title_bar_size().y} + margin_ + menu_height();
    // Anchors refer to the whole content, not just the visible part, so a right-anchored child of
    // a scrolling container sits at the content's far edge.
    const vec2i extent = max_of(content_size_, size_);
    const int64_t vs = v_scrolling_ && v_scroll_slider() ? int64_t{v_scroll_slider()->get_width()} + 2 : 0;
    const int64_t hs = h_scrolling_ && h_scroll_slider() ? int64_t{h_scroll_slider()->get_height()} + 2 : 0;
    const auto place = [](item& child, int64_t x, int64_t y) { child.move_to({saturating_int(x), saturating_int(y)}); };

    for (item* child : placed_children(items_, false)) {
        const int placement = child->get_placement();
        // Absolute children keep the position they were given.
        if (placement < placement_top_left) continue;
        const vec2i size = child->get_size();
        if (placement > placement_bottom_right) {
            place(*child, left, top);
            continue;
        }
        // Start, middle and end, picked by anchor_column. With extent 300, margin 10, no bar and a
        // child of 80, the middle is 280 / 2 - 40 + 10 = 110 and the end is 300 - 10 - 80 = 210.
        const int64_t columns[] = {left, (int64_t{extent.x} - margin_ - left - vs) / 2 - size.x / 2 + left,
                                   int64_t{extent.x} - margin_ - vs - size.x};
        // As top includes the title bar and the menu, the middle row is centred in the area below
        // them.
        const int64_t rows[] = {top, (int64_t{extent.y} - margin_ - top - hs) / 2 - size.y / 2 + top,
                                int64_t{extent.y} - margin_ - hs - size.y};
        place(*child, columns[anchor_column(placement)], rows[anchor_row(placement)]);
    }

    auto placed = placed_children(items_, true);
    if (layout_mode_ == layout_vertical) {
        int64_t y = top;
        for (item* child : placed) {
            const int64_t width = child->get_width();
            int64_t x = margin_;
            // Here 0 means centred and 2 right, unlike the anchor numbers above; other values stay
            // left. The lower bound keeps a child wider than the container at the margin, so its
            // start remains reachable.
            if (child_alignment_.x == 0)
                x = std::max<int64_t>(margin_, (size_.x - width) / 2 - vs / 2);
            else if (child_alignment_.x == 2)
                x = std::max<int64_t>(margin_, size_.x - width - margin_ - vs);
            place(*child, x, y);
            y += int64_t{child->get_height()} + spacing_;
        }
    } else if (layout_mode_ == layout_horizontal) {
        int64_t x = margin_;
        for (item* child : placed) {
            place(*child, x, top);
            x += int64_t{child->get_width()} + spacing_;
        }
    }
}

}  // namespace kelm::velg
