/*
 * Checks how an event is constructed, copied and assigned, with the weight on the undo and redo
 * events it owns. A helper builds an event nested two levels deep, and the tests copy it,
 * overwrite it or assign it from itself. They tell the nested events apart by id and so see
 * whether the right one survived. Ownership is exclusive at each level, so a copy has to duplicate
 * the whole chain.
 */
#include "kelm/gl/ui/velg/event.h"

#include <gtest/gtest.h>

#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::velg {
namespace {

TEST(event, constructors_set_the_value_type_and_leave_the_kind_open) {
    const event plain;
    EXPECT_EQ(plain.id, -1);
    EXPECT_EQ(plain.event_type, -1);
    EXPECT_EQ(plain.caller_id, -1);
    EXPECT_EQ(plain.value_type, value_type_none);
    EXPECT_EQ(plain.mouse_state, -1);
    EXPECT_EQ(plain.a_data, -1.0);
    EXPECT_EQ(plain.b_data, -1.0);
    EXPECT_EQ(plain.c_data, -1.0);
    EXPECT_EQ(plain.d_data, -1.0);
    EXPECT_FALSE(plain.undo_event);

    const event with_int(5, 7, 3);
    EXPECT_EQ(with_int.value_type, value_type_int);
    EXPECT_EQ(with_int.i_value, 3);
    // An int is mirrored into the double as 3.0, but a double is not mirrored back: the event made
    // from 2.5 keeps an i_value of 0.
    EXPECT_EQ(with_int.d_value, 3.0);
    EXPECT_EQ(with_int.event_type, -1);

    const event with_id(5, 7);
    EXPECT_EQ(with_id.value_type, value_type_double);
    EXPECT_EQ(with_id.d_value, 0.0);

    const event with_double(5, 7, 2.5);
    EXPECT_EQ(with_double.value_type, value_type_double);
    EXPECT_EQ(with_double.d_value, 2.5);
    EXPECT_EQ(with_double.i_value, 0);
}

event with_history() {
    event e(2, 1);
    e.undo_event = std::make_unique<event>(2, 10);
    e.redo_event = std::make_unique<event>(2, 20);
    e.undo_event->undo_event = std::make_unique<event>(2, 11);
    return e;
}

TEST(event, copies_are_deep_to_any_depth) {
    auto source = std::make_unique<event>(with_history());
    const event copy(*source);
    // Destroying the source first means that the copy can pass only if it owns its nested events.
    source.reset();
    ASSERT_TRUE(copy.undo_event && copy.redo_event && copy.undo_event->undo_event);
    EXPECT_EQ(copy.undo_event->id, 10);
    EXPECT_EQ(copy.redo_event->id, 20);
    EXPECT_EQ(copy.undo_event->undo_event->id, 11);
}

TEST(event, the_undo_copy_sets_the_value_back_and_the_redo_copy_repeats_the_event) {
    event e = with_history();  // copies already there are replaced, not nested
    e.d_value = 0.75;
    // The callback gets the undo copy alone, so 0.25 must show up there while the redo copy keeps
    // the 0.75 set before the call.
    e.attach_undo_and_redo([](event& undo) { undo.d_value = 0.25; });
    ASSERT_TRUE(e.undo_event && e.redo_event);
    EXPECT_EQ(e.undo_event->d_value, 0.25);
    EXPECT_EQ(e.redo_event->d_value, 0.75);
    EXPECT_EQ(e.undo_event->id, 1);
    EXPECT_EQ(e.redo_event->id, 1);
    for (const event* copy : {e.undo_event.get(), e.redo_event.get()})
        EXPECT_FALSE(copy->undo_event || copy->redo_event);
}

TEST(event, assignment_replaces_nested_events_and_survives_self_assignment) {
    event target = with_history();
    const event plain(2, 5);
    target = plain;
    EXPECT_FALSE(target.undo_event);
    EXPECT_FALSE(target.redo_event);

    event self = with_history();
    const event& alias = self;
    self = alias;
    ASSERT_TRUE(self.undo_event && self.undo_event->undo_event);
    EXPECT_EQ(self.undo_event->undo_event->id, 11);

    // The source is the target's own nested event.
    event nested = with_history();
    // The source lives inside the target. Assignment must finish copying it before it releases the
    // old undo event, or it would read a deleted object.
    nested = *nested.undo_event;
    EXPECT_EQ(nested.id, 10);
    ASSERT_TRUE(nested.undo_event);
    EXPECT_EQ(nested.undo_event->id, 11);
}

}  // namespace
}  // namespace kelm::velg
