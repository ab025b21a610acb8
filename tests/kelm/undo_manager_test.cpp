/*
 * Checks how the undo manager records actions, applies their states through the client object and
 * limits the memory they hold. The manager is a single instance shared by the whole process, so
 * the fixture empties it around each test. Undo hands an action to its client and moves it to the
 * redo stack, redo does the reverse, and a new push empties the redo stack. The recording client
 * notes each state it is given, which lets a test compare the order in which states were applied.
 */
#include "kelm/undo_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/log.h"
#include "tests/support/child_test_run.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

class recording_client : public undoable_object {
public:
    std::string get_undo_client_name() const override { return "UI"; }
    // Returns a copy of the given action instead of capturing a current state, as this client has
    // no state of its own to save.
    std::unique_ptr<undo_action> make_undo_action(const undo_action& action) override {
        return std::make_unique<undo_action>(action);
    }
    void apply_undo_action(const undo_action& action) override {
        // Only the undo state is noted. A redo shows up here with the action's redo text, so the
        // manager must hand the client an action that carries the state to apply in its undo slot.
        applied.push_back(action.get_undo_state());
        // As an object that records its own changes would, while an undo or redo is applied.
        if (push_while_applying) undo_manager::instance().push_action(std::make_unique<undo_action>(action));
    }

    std::vector<std::string> applied;
    bool push_while_applying = false;
};

class undo_manager_test : public testing::Test {
protected:
    void SetUp() override { manager().clear(); }
    // Runs before the fixture's members are destroyed, so no recorded action is left pointing to a
    // client that is gone. Recording is switched on again because one test turns it off and the
    // manager outlives that test.
    void TearDown() override {
        manager().clear();
        manager().set_enabled(true);
    }
    static undo_manager& manager() { return undo_manager::instance(); }

    // An action whose four texts hold total_bytes bytes together.
    std::unique_ptr<undo_action> action_of(size_t total_bytes, const std::string& description) {
        auto action = std::make_unique<undo_action>(&client_, "velg_action", description);
        // The two names already take up part of the total, and the undo state fills the rest: for
        // 1048576 bytes and the description "0", 11 + 1 are fixed and 1048564 are filled. The
        // total must not be smaller than the fixed part, or the unsigned subtraction wraps.
        const size_t fixed = action->get_estimated_size() - 136;
        action->set_undo_state(std::string(total_bytes - fixed, 'u'));
        return action;
    }

    recording_client client_;
};

TEST_F(undo_manager_test, an_action_estimates_its_texts_plus_136_bytes) {
    undo_action action(&client_, "velg_action", "slider");
    EXPECT_EQ(action.get_estimated_size(), 11 + 6 + 136);
    EXPECT_TRUE(action.get_undo_state().empty());
    action.set_undo_state("<velg_event_v2>\n");
    action.set_redo_state("abc");
    // The estimate follows the texts as they are set: 11 + 6 for the names, 16 for the undo state
    // with its newline, 3 for the redo state and 136 on top make 172.
    EXPECT_EQ(action.get_estimated_size(), 11 + 6 + 16 + 3 + 136);
}

TEST_F(undo_manager_test, the_oldest_actions_go_beyond_the_cap) {
    constexpr size_t megabyte = 1048576;
    for (int i = 0; i < 49; ++i) manager().push_action(action_of(megabyte, std::to_string(i)));
    EXPECT_EQ(manager().get_undo_count(), 49u);
    // Each action counts 1048576 + 136 = 1048712 bytes. Forty-nine of them, 51386888 bytes, still
    // fit under the cap, while fifty, 52435600 bytes, do not.
    EXPECT_EQ(manager().get_estimated_bytes(), 49 * 1048712);
    const undo_action* first = manager().get_oldest_action();

    manager().push_action(action_of(megabyte, "49"));
    EXPECT_EQ(manager().get_undo_count(), 49u);
    EXPECT_EQ(manager().get_estimated_bytes(), 49 * 1048712);
    // The first action has been dropped by now, so its pointer is only compared and must not be
    // followed.
    EXPECT_NE(manager().get_oldest_action(), first);
}

TEST_F(undo_manager_test, the_newest_action_stays_even_alone_above_the_cap) {
    // Dropping stops at the newest action, since otherwise a single large step could not be undone
    // at all.
    manager().push_action(action_of(60000000, "huge"));
    EXPECT_EQ(manager().get_undo_count(), 1u);
    EXPECT_EQ(manager().get_estimated_bytes(), 60000000 + 136);

    // Now the huge action is the oldest and no longer the newest, so it goes and only the small
    // one counts.
    manager().push_action(action_of(100, "small"));
    EXPECT_EQ(manager().get_undo_count(), 1u);
    EXPECT_EQ(manager().get_estimated_bytes(), 100 + 136);
}

TEST_F(undo_manager_test, a_null_action_does_nothing) {
    test::log_capture capture;
    manager().push_action(action_of(200, "kept"));
    // The count must stay at one, and the null must not be logged as an error either.
    manager().push_action(nullptr);
    EXPECT_EQ(manager().get_undo_count(), 1u);
    EXPECT_TRUE(capture.texts(log_level_error).empty());
}

TEST_F(undo_manager_test, a_push_while_disabled_is_reported_and_still_recorded) {
    test::log_capture capture;
    // The push is only reported, not refused, so the count below still rises. TearDown switches
    // the manager on again.
    manager().set_enabled(false);
    manager().push_action(action_of(200, "late"));
    EXPECT_EQ(manager().get_undo_count(), 1u);
    EXPECT_TRUE(capture.contains("Assertion: action == 0 || is_enable_\n"
                                 "Msg: No action should be pushed when undo_manager is disabled.",
                                 log_level_error));
}

TEST_F(undo_manager_test, undo_and_redo_apply_the_states_and_move_the_action) {
    for (const std::string name : {"a", "b"}) {
        auto action = std::make_unique<undo_action>(&client_, "velg_action", name);
        action->set_undo_state("before " + name);
        action->set_redo_state("after " + name);
        manager().push_action(std::move(action));
    }
    const int64_t both = manager().get_estimated_bytes();

    EXPECT_TRUE(manager().undo());
    EXPECT_TRUE(manager().undo());
    EXPECT_FALSE(manager().undo());
    EXPECT_EQ(manager().get_undo_count(), 0u);
    EXPECT_EQ(manager().get_redo_count(), 2u);
    // Actions on the redo stack do not count towards the estimate, so it drops to zero once both
    // are undone.
    EXPECT_EQ(manager().get_estimated_bytes(), 0);

    EXPECT_TRUE(manager().redo());
    // Undo goes from the newest action back, and redo starts with the action undone last, so
    // "after a" comes before "after b".
    EXPECT_EQ(client_.applied, (std::vector<std::string>{"before b", "before a", "after a"}));
    EXPECT_EQ(manager().get_undo_count(), 1u);
    EXPECT_EQ(manager().get_redo_count(), 1u);
    EXPECT_TRUE(manager().redo());
    EXPECT_FALSE(manager().redo());
    EXPECT_EQ(manager().get_estimated_bytes(), both);
    // The redone action keeps its own states: undoing it again restores its undo state.
    EXPECT_TRUE(manager().undo());
    EXPECT_EQ(client_.applied.back(), "before b");
}

TEST_F(undo_manager_test, a_new_action_empties_the_redo_stack) {
    manager().push_action(action_of(200, "a"));
    ASSERT_TRUE(manager().undo());
    // Makes sure there is something to redo, or the check after the push would prove nothing.
    ASSERT_EQ(manager().get_redo_count(), 1u);
    manager().push_action(action_of(200, "b"));
    EXPECT_EQ(manager().get_redo_count(), 0u);
    EXPECT_FALSE(manager().redo());
}

TEST_F(undo_manager_test, a_push_while_an_undo_is_applied_is_refused) {
    test::log_capture capture;
    manager().push_action(action_of(200, "a"));
    // From here on the client pushes an action from within apply_undo_action, while the manager is
    // still busy with the undo or redo.
    client_.push_while_applying = true;
    ASSERT_TRUE(manager().undo());
    ASSERT_TRUE(manager().redo());
    // The refused pushes leave no trace: the action is back on the undo stack after the redo, and
    // nothing was added beside it.
    EXPECT_EQ(manager().get_undo_count(), 1u);
    EXPECT_EQ(manager().get_redo_count(), 0u);
    // One message comes from the undo and one from the redo, and no other error may be logged.
    EXPECT_EQ(capture.texts(log_level_error),
              std::vector<std::string>(2, "Trying to push an action when processing an undo/redo."));
    // Pushes work again once the undo is over.
    client_.push_while_applying = false;
    manager().push_action(action_of(200, "b"));
    EXPECT_EQ(manager().get_undo_count(), 2u);
}

TEST_F(undo_manager_test, clear_drops_everything) {
    manager().push_action(action_of(200, "a"));
    manager().push_action(action_of(200, "b"));
    // Puts one action on each stack, so the clear is checked against both.
    ASSERT_TRUE(manager().undo());
    manager().clear();
    EXPECT_EQ(manager().get_redo_count(), 0u);
    EXPECT_EQ(manager().get_undo_count(), 0u);
    EXPECT_EQ(manager().get_estimated_bytes(), 0);
    EXPECT_EQ(manager().get_oldest_action(), nullptr);
}

TEST_F(undo_manager_test, an_object_registers_once) {
    // Objects stay listed when they go, so a new one where an earlier test's or repeat's object
    // lived would count as listed already: the count starts from a process of its own.
    test::expect_in_own_process([this] {
        // The test did not register the client itself; constructing the object is enough.
        EXPECT_TRUE(manager().is_registered(&client_));
        const size_t clients = manager().get_client_count();
        manager().register_client(&client_);
        EXPECT_EQ(manager().get_client_count(), clients);
        // The count rises by one through the constructor alone, whereas the explicit call above
        // changed nothing.
        recording_client other;
        EXPECT_EQ(manager().get_client_count(), clients + 1);
        EXPECT_TRUE(other.is_undo_enabled());
    });
}

TEST_F(undo_manager_test, restoring_a_state_applies_the_action) {
    undo_action action(&client_, "velg_action", "toggle");
    action.set_undo_state("before");
    // The action was not pushed, so the state reaches the client directly and not through the
    // manager's stacks.
    client_.restore_state(action);
    EXPECT_EQ(client_.applied, std::vector<std::string>{"before"});
}

}  // namespace
}  // namespace kelm
