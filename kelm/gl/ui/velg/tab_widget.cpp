/*
 * Keeps the pages and the index of the current one, moves pages between the tab widget and
 * floating windows, and turns events from the header and from floating pages into the tab widget's
 * own. A page's index is its slot in pages_; a dead page leaves a null slot, so an index is
 * checked before its page is used. Whether a page is attached is not stored but read from its
 * parent. Header events lead to set_current_tab or set_tab_floating first, and the application is
 * told afterwards, so it sees the new state.
 */
#include "kelm/gl/ui/velg/tab_widget.h"

#include <charconv>
#include <string>

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/screenshot_name.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {
namespace {

constexpr int close_image_attached = 12;
constexpr int close_image_torn_off = 13;

}  // namespace

tab_widget::tab_widget(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed,
                       vec2i position, bool tab_list_options)
    : container(label, id, visible, title_bar_visible, fixed, position), tab_list_options_(tab_list_options) {
    margin_ = 0;
    spacing_ = 0;
    update_size();
}

tab_widget::~tab_widget() {
    // Attached pages die with the children; torn-off ones are the interface's top containers.
    velg_interface* ui = velg_interface::existing();
    // When the interface no longer exists there is nothing to remove the torn-off pages from, and
    // they are left alone.
    for (widget* page : get_pages())
        if (!is_attached(page) && ui) ui->remove_top_container(page, true);
}

// False for null as well, so a false result alone does not mean that the page floats; is_floating
// also asks for a living page.
bool tab_widget::is_attached(const widget* page) const { return page && page->get_parent() == this; }

widget* tab_widget::page_at(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return nullptr;
    // Only widgets become pages.
    return static_cast<widget*>(pages_.at(static_cast<size_t>(index)));
}

// Positions in the result are not page indexes: if page 1 of three has died, page 2 stands at
// position 1.
std::vector<widget*> tab_widget::get_pages() const {
    std::vector<widget*> living;
    for (size_t n = 0; n < pages_.size(); ++n)
        if (widget* page = page_at(static_cast<int>(n))) living.push_back(page);
    return living;
}

// Gives -1 when no page lives, which set_current_tab ignores.
int tab_widget::first_living_page() const {
    for (int n = 0; n < static_cast<int>(pages_.size()); ++n)
        if (is_page(n)) return n;
    return -1;
}

bool tab_widget::is_floating(int index) const { return is_page(index) && !is_attached(page_at(index)); }

// The type must match exactly, so a nested tab_widget, which reports its own type, is not taken as
// a page. An ignored item is neither stored nor deleted here.
void tab_widget::insert_item(item* child) {
    if (child && child->get_type() == type_id::widget) insert_tab(static_cast<widget*>(child));
}

void tab_widget::insert_items(std::vector<item*> children) {
    for (item* child : children) insert_item(child);
}

// The argument has no effect: clear_tabs updates the size in either case.
void tab_widget::clear(bool) { clear_tabs(); }

void tab_widget::insert_tab(widget* page) {
    if (!page) return;
    page->set_title_bar_visible(false);
    page->set_fixed(true);
    page->update_size();
    // Hidden here because show_only runs only on a change of tab; a page added beside a current
    // one would otherwise stay visible with it.
    page->hide();
    page->set_owner(this);
    pages_.push_back(page);
    container::insert_item_at(-1, page);
    // Also true when the current page has died. With page 0 living and current page 1 dead, adding
    // page 2 makes page 0 current, not the new one.
    if (!get_current_page()) set_current_tab(first_living_page());
    update_size();
}

void tab_widget::clear_tabs() {
    current_tab_id_ = -1;
    // Watched while they go: a page's destructor may delete another.
    const std::vector<widget*> living = get_pages();
    const item_watch_list former(std::vector<item*>(living.begin(), living.end()));
    // Emptied before the pages go, so that code run by their destructors finds no page by index.
    pages_.clear();
    for (size_t n = 0; n < former.size(); ++n) {
        auto* page = static_cast<widget*>(former.at(n));
        // A page already deleted by another reads as null here and fails both tests.
        if (is_attached(page))
            delete page;
        else if (page)
            velg_interface::instance().remove_top_container(page, true);
    }
    update_size();
}

void tab_widget::set_current_tab(int index) {
    if (!is_page(index)) return;
    if (index == current_tab_id_) {
        current_tab_again();
        return;
    }
    show_only(index);
    // The list and the combo are null until build_header has run.
    if (tab_list_) tab_list_->select_custom_id(index);
    if (tab_combo_) tab_combo_->select_id(index);
    update_size();
    widget* current = get_current_page();
    if (!fold_on_current_tab_ || !current) return;
    set_height(current->get_position().y + current->get_height());
    place_page_under_tab(*current, index);
}

// The index must be that of a living page, since the page is used unchecked. Torn-off pages are
// skipped when hiding because they stay open as windows; choosing one hides all attached pages and
// brings its window forward.
void tab_widget::show_only(int index) {
    for (widget* page : get_pages()) {
        if (!is_attached(page)) continue;
        page->hide();
        page->set_alpha(0.0f);
    }
    current_tab_id_ = index;
    widget& current = *page_at(index);
    current.show();
    current.set_alpha(1.0f);
    if (!is_attached(&current)) velg_interface::instance().set_foreground_container(&current);
}

// Needs a living current page. A torn-off one comes forward whatever the fold mode; an attached
// one is toggled between shown and hidden in fold mode and otherwise left as it is.
void tab_widget::current_tab_again() {
    widget& page = *get_current_page();
    if (!is_attached(&page)) {
        page.show();
        page.set_alpha(1.0f);
        velg_interface::instance().set_foreground_container(&page);
        return;
    }
    if (!fold_on_current_tab_) return;
    if (page.is_visible()) {
        page.hide();
        page.set_alpha(0.0f);
        set_height(content_size_.y);
        return;
    }
    page.show();
    page.set_alpha(1.0f);
    set_height(std::max(page.get_position().y + page.get_height(), content_size_.y));
    place_page_under_tab(page, current_tab_id_);
}

// Centres the page under its tab, taking all tabs as equally wide: index 2 with tabs of 100 and a
// page of 160 gives 2.5 * 100 - 80 = 170. The first page goes to the left edge, where centring
// could give a negative x. The y is kept.
void tab_widget::place_page_under_tab(widget& page, int index) const {
    if (!tab_list_) return;
    const float tab_width = static_cast<float>(tab_list_->get_items_size().x);
    const int x = index == 0 ? 0
                             : static_cast<int>((static_cast<float>(index) + 0.5f) * tab_width -
                                                static_cast<float>(page.get_width()) * 0.5f);
    page.set_position(x, page.get_position().y);
}

void tab_widget::set_tab_floating(int index, bool floating) {
    if (!is_page(index)) return;
    widget* page = page_at(index);
    velg_interface& ui = velg_interface::instance();
    // Already in the wanted state.
    if (floating == !is_attached(page)) return;
    if (floating) {
        // Read while the page still has its parent, so that the window opens where the page was
        // shown.
        const vec2i at = page->get_absolute_position();
        container::remove_item(page, false);
        page->set_title_bar_visible(true);
        page->set_fixed(false);
        page->set_close_button(true, close_image_torn_off);
        page->set_minimize_allowed(true);
        page->set_position(at.x, at.y);
        page->show();
        // The index travels as the string id; on_page_event reads it back when the window closes.
        page->set_str_id(std::to_string(index), false, true);
        // The callback holds this tab widget, so a floating page must not send events after the
        // tab widget is gone.
        page->set_callback([this](event& e) { on_page_event(e); });
        ui.add_top_container(page);
        refresh_tabs();
        return;
    }
    ui.remove_top_container(page, false);
    page->set_fixed(true);
    page->set_title_bar_visible(false);
    page->set_close_button(false, close_image_attached);
    page->set_minimize_allowed(false);
    page->restore();
    page->hide();
    container::insert_item_at(-1, page);
    refresh_tabs();
    // Without this, putting back the current page would count as choosing it again, and
    // set_current_tab would not go through show_only to display the page hidden above.
    current_tab_id_ = -1;
    set_current_tab(index);
    show();
    if (container* top = get_top_container(); top && top != this) ui.set_foreground_container(top);
}

event tab_widget::make_tab_event(int kind, int page_index) const {
    event e(type_id::tab_widget, id_);
    e.event_type = kind;
    e.i_value = page_index;
    if (is_page(page_index)) e.caller_id = page_at(page_index)->get_id();
    return e;
}

// The row's id arrives in caller_id and is the page index, as page_tab sets it.
void tab_widget::on_tab_list_event(event& e) {
    const int d = e.caller_id;
    switch (e.event_type) {
        case event_kind::selection_changed: {
            if (!is_page(d)) return;
            const int button = velg_interface::instance().get_mouse_info().button;
            // A right click on a tab opens its menu without switching pages.
            if (button != mouse_button_left && button != mouse_button_middle)
                tab_list_->select_custom_id(current_tab_id_);
            else
                set_current_tab(d);
            // The integer names the current tab, the caller fields the clicked one. A right click
            // on tab 3 while tab 1 is current sends 1 with page 3's id and "3"; a left click there
            // sends 3.
            event chosen = make_tab_event(event_kind::selection_changed, current_tab_id_);
            chosen.caller_id = page_at(d)->get_id();
            chosen.caller_string_id = std::to_string(d);
            send_event(std::move(chosen));
            return;
        }
        case event_kind::text_changed: {
            if (!is_page(d)) return;
            page_at(d)->set_label(e.s_value);
            event renamed = make_tab_event(event_kind::text_changed, d);
            renamed.s_value = e.s_value;
            send_event(std::move(renamed));
            // Renaming does not switch pages, so the row selection returns to the current tab.
            tab_list_->select_custom_id(current_tab_id_);
            return;
        }
        // The drop is only reported: pages_ keeps its order. One entry of each list is passed on,
        // the last value and the first id, with -1 standing for an empty id list.
        case event_kind::rows_moved: {
            event moved(0, id_);
            moved.event_type = event_kind::rows_moved;
            if (!e.l_value.empty()) moved.l_value = {e.l_value.back()};
            moved.l_value_ids = {e.l_value_ids.empty() ? -1 : e.l_value_ids.front()};
            moved.a_data = e.a_data;
            moved.c_data = e.c_data;
            send_event(std::move(moved));
            return;
        }
        case event_kind::action:
            if (!is_page(d)) return;
            // The present state is the argument, so an attached page is torn off and a floating
            // one put back.
            set_tab_floating(d, is_attached(page_at(d)));
            send_event(make_tab_event(event_kind::action, d));
            return;
        default: return;
    }
}

// The combo's ids are page indexes. Choosing the current page again folds or unfolds it in fold
// mode, as a click on its tab does.
void tab_widget::on_tab_combo_event(event& e) {
    if (e.event_type != event_kind::selection_changed || !is_page(e.i_value)) return;
    set_current_tab(e.i_value);
    send_event(make_tab_event(event_kind::selection_changed, current_tab_id_));
}

void tab_widget::on_page_event(event& e) {
    if (e.event_type != event_kind::closed) {
        send_event(e);
        return;
    }
    // Stays -1 if the string id does not start with a number; set_tab_floating then does nothing,
    // and the closed event goes out with -1 and no page id.
    int n = -1;
    const std::string& text = e.string_id;
    std::from_chars(text.data(), text.data() + text.size(), n);
    set_tab_floating(n, false);
    event closed = make_tab_event(event_kind::closed, n);
    closed.caller_string_id = e.string_id;
    send_event(std::move(closed));
}

// Lets the application choose or rename a page by an event with the tab widget's id and the page
// index. Neither case sends an event in reply.
void tab_widget::process_event(const event& e) {
    container::process_event(e);
    if (e.id != id_ || !is_page(e.i_value)) return;
    if (e.event_type == event_kind::selection_changed) set_current_tab(e.i_value);
    if (e.event_type == event_kind::text_changed) page_at(e.i_value)->set_label(e.s_value);
}

void tab_widget::save_screenshot(const std::string& prefix) {
    const std::string base = prefix + "_" + clean_file_name_part(label_);
    const int former = current_tab_id_;
    for (int n = 0; n < static_cast<int>(pages_.size()); ++n) {
        if (!is_page(n)) continue;
        // Choosing the current tab again would fold it.
        if (current_tab_id_ != n) set_current_tab(n);
        container::save_screenshot(base + "_" + clean_file_name_part(page_at(n)->get_label()));
    }
    // Guarded for the same reason as in the loop: choosing the tab that is already current could
    // fold it.
    if (former != current_tab_id_) set_current_tab(former);
    update_size();
}

}  // namespace kelm::velg
