/*
 * Builds events and copies them deeply, so that a copy shares no nested undo or redo event with
 * its source. Assignment goes through the copy constructor and then a move, and
 * attach_undo_and_redo uses the same copying to take its two snapshots.
 */
#include "kelm/gl/ui/velg/event.h"

namespace kelm::velg {
namespace {

// A null stays null; otherwise the copy constructor runs again, so the whole chain of nested
// events is copied.
std::unique_ptr<event> copy_nested(const std::unique_ptr<event>& nested) {
    return nested ? std::make_unique<event>(*nested) : nullptr;
}

}  // namespace

event::event(int type_, int id_) : type(type_), id(id_), value_type(value_type_double) {}

event::event(int type_, int id_, int value)
    : type(type_), id(id_), value_type(value_type_int), d_value(value), i_value(value) {}

event::event(int type_, int id_, double value) : type(type_), id(id_), value_type(value_type_double), d_value(value) {}

event::event(const event& other)
    : type(other.type),
      event_type(other.event_type),
      event_name(other.event_name),
      id(other.id),
      string_id(other.string_id),
      caller_id(other.caller_id),
      caller_string_id(other.caller_string_id),
      value_type(other.value_type),
      d_value(other.d_value),
      i_value(other.i_value),
      b_value(other.b_value),
      s_value(other.s_value),
      l_value(other.l_value),
      l_value_ids(other.l_value_ids),
      external_trigger(other.external_trigger),
      cue_trigger(other.cue_trigger),
      remote_event(other.remote_event),
      need_remote_update(other.need_remote_update),
      a_data(other.a_data),
      b_data(other.b_data),
      c_data(other.c_data),
      d_data(other.d_data),
      s_data(other.s_data),
      mouse_state(other.mouse_state),
      key_modifiers_state(other.key_modifiers_state),
      network_event(other.network_event),
      undo_event(copy_nested(other.undo_event)),
      redo_event(copy_nested(other.redo_event)) {}

event& event::operator=(const event& other) {
    // Copy first: the source may be one of this event's own nested events.
    if (this != &other) *this = event(other);
    return *this;
}

void event::attach_undo_and_redo(const std::function<void(event&)>& to_before) {
    // Old copies go first, or the two new snapshots would carry them along.
    undo_event.reset();
    redo_event.reset();
    auto undo = std::make_unique<event>(*this);
    to_before(*undo);
    redo_event = std::make_unique<event>(*this);
    // The undo copy is stored last, because the redo copy above is taken from this event and would
    // otherwise contain it.
    undo_event = std::move(undo);
}

}  // namespace kelm::velg
