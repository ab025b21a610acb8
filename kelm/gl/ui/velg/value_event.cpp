#include "kelm/gl/ui/velg/value_event.h"

#include <memory>

namespace kelm::velg {

event make_value_event(const item& sender, bool final, bool first) {
    event e(sender.get_type(), sender.get_id());
    e.event_type = event_kind::value_changed;
    e.b_value = first;
    e.need_remote_update = final;
    return e;
}

void attach_undo_copies(event& e, const std::function<void(event&)>& to_before) {
    e.undo_event = std::make_unique<event>(e);
    to_before(*e.undo_event);
    e.redo_event = std::make_unique<event>(e);
    e.redo_event->undo_event.reset();
}

}  // namespace kelm::velg
