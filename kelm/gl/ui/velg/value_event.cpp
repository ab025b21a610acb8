/*
 * Builds the plain value-changed event that a value widget sends, leaving queueing and delivery to
 * the caller.
 */
#include "kelm/gl/ui/velg/value_event.h"

namespace kelm::velg {

event make_value_event(const item& sender, bool final, bool first) {
    event e(sender.get_type(), sender.get_id());
    e.event_type = event_kind::value_changed;
    e.b_value = first;
    e.need_remote_update = final;
    return e;
}

}  // namespace kelm::velg
