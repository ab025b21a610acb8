#pragma once
// The value events that the value widgets send: kind 12 from the item, and the one that ends a
// drag or an edit, with undo and redo copies when the value changed.

#include "kelm/gl/ui/velg/event.h"
#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

// Kind 12 with the sender's type and id, `first` in b_value and `final` in need_remote_update.
event make_value_event(const item& sender, bool final, bool first);

// The value event that ends a drag or an edit: with undo and redo copies when undo is on and the
// value changed from `before`, else the plain one. `first` as the sender's send operations take it.
template <typename value_widget, typename value>
void send_final_value_event(value_widget& sender, bool undoable, const value& before, const value& now,
                            bool first) {
    if (undoable && now != before)
        sender.send_value_event_with_undo(true, first, before);
    else
        sender.send_value_event(true, first);
}

}  // namespace kelm::velg
