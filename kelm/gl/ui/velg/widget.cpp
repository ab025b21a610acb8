/*
 * Builds the widget on the container's rules: the insert helpers copy a prepared item to the heap
 * and pass the copy through insert_item, and a pop-up hands a loss of focus on to its owner.
 */
#include "kelm/gl/ui/velg/widget.h"

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/toggle.h"

namespace kelm::velg {

widget::widget(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position)
    : container(label, id, visible, title_bar_visible, fixed, position) {
    fit_min_size_to_title_bar();
}

void widget::insert_item(item* child) {
    if (child) container::insert_item(child);
}

void widget::insert_button(const button& prepared) {
    insert_item(new button(prepared));
}

void widget::insert_combo(const combo& prepared) {
    insert_item(new combo(prepared));
}

void widget::insert_label(const label& prepared) {
    insert_item(new label(prepared));
}

void widget::insert_toggle(const toggle& prepared) {
    insert_item(new toggle(prepared));
}

pop_up_widget::pop_up_widget(const std::string& label, int id, item* owner)
    : widget(label, id, true, false, true, {0, 0}), owner_item_(std::vector<item*>{owner}) {}

bool pop_up_widget::focus_out(item* gaining) {
    // The container rule may end this pop-up (a handler closing it).
    const item_watch_list self({this});
    widget::focus_out(gaining);
    // If the pop-up is gone, owner_item_ went with it, so no member may be read past this point.
    if (!self.at(0)) return true;
    // Looked up only now, so an owner that died during the container rule is skipped.
    if (item* owner = get_owner_item()) owner->focus_out(gaining);
    return true;
}

}  // namespace kelm::velg
