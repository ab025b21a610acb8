/*
 * Keeps undo history as two stacks that actions move between, with a running byte estimate
 * covering the undo stack alone. New actions and redone ones both enter through push_undo, which
 * enforces the cap, while undo and redo hand the action to its owner through apply. A flag set
 * during apply turns away pushes, undos and redos that the owner's own restoring would trigger.
 */
#include "kelm/undo_manager.h"

#include <algorithm>

#include "kelm/log.h"

namespace kelm {
namespace {

// What the record itself costs beside its texts.
constexpr int64_t action_overhead_bytes = 136;

}  // namespace

undo_action::undo_action(undoable_object* owner, std::string action_type, std::string action_description)
    : owner_(owner), action_type_(std::move(action_type)), action_description_(std::move(action_description)) {}

int64_t undo_action::get_estimated_size() const {
    // Texts of 4, 6, 10 and 20 bytes give 40 + 136 = 176. The manager adds this on entry and
    // subtracts it on removal, so the size must not change while an action is on the undo stack.
    return static_cast<int64_t>(action_type_.size() + action_description_.size() + undo_action_state_.size() +
                                redo_action_state_.size()) +
           action_overhead_bytes;
}

undo_action undo_action::reversed() const {
    undo_action copy(owner_, action_type_, action_description_);
    copy.set_undo_state(redo_action_state_);
    copy.set_redo_state(undo_action_state_);
    return copy;
}

undoable_object::undoable_object() {
    undo_manager::instance().register_client(this);
}

undo_manager& undo_manager::instance() {
    static undo_manager manager;
    return manager;
}

undo_manager::~undo_manager() {
    clear();
}

void undo_manager::register_client(undoable_object* client) {
    if (!is_registered(client)) clients_.push_back(client);
}

bool undo_manager::is_registered(const undoable_object* client) const {
    return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

void undo_manager::push_action(std::unique_ptr<undo_action> action) {
    KELM_ASSERT(action == 0 || is_enable_, "No action should be pushed when undo_manager is disabled.");
    if (processing_) {
        log_error << log_module{"undo_manager"} << "Trying to push an action when processing an undo/redo.";
        return;
    }
    if (!action) return;

    // The pointer is moved from here on, so the log line reads the action back from the stack;
    // push_undo never drops the newest one.
    push_undo(std::move(action));
    const undo_action& pushed = *undo_stack_.back();
    log_debug << log_module{"undo_manager"} << "undo_manager::push_action()\n"
              << (pushed.get_owner() ? pushed.get_owner()->get_undo_client_name() : std::string()) << " - "
              << pushed.get_action_type() << "\nestimated stack size in bytes = " << estimated_bytes_;
    redo_stack_.clear();
}

void undo_manager::push_undo(std::unique_ptr<undo_action> action) {
    estimated_bytes_ += action->get_estimated_size();
    undo_stack_.push_back(std::move(action));
    // Stopping at one entry keeps even an action that alone exceeds the cap: a 60000000-byte
    // action evicts all older ones and stays.
    while (undo_stack_.size() >= 2 && estimated_bytes_ > byte_cap_) {
        estimated_bytes_ -= undo_stack_.front()->get_estimated_size();
        undo_stack_.pop_front();
    }
}

bool undo_manager::undo() {
    if (processing_ || undo_stack_.empty()) return false;
    std::unique_ptr<undo_action> action = std::move(undo_stack_.back());
    undo_stack_.pop_back();
    estimated_bytes_ -= action->get_estimated_size();
    apply(action->get_owner(), *action);
    redo_stack_.push_back(std::move(action));
    return true;
}

bool undo_manager::redo() {
    if (processing_ || redo_stack_.empty()) return false;
    std::unique_ptr<undo_action> action = std::move(redo_stack_.back());
    redo_stack_.pop_back();
    // The owner only knows how to apply an undo state, so it gets a swapped copy; the original
    // keeps its orientation for the next undo.
    apply(action->get_owner(), action->reversed());
    // Not push_action, which would empty the redo stack and lose the remaining redo steps.
    push_undo(std::move(action));
    return true;
}

void undo_manager::apply(undoable_object* owner, const undo_action& action) {
    // An action without an owner still moves between the stacks, and undo or redo still returns
    // true.
    if (!owner) return;
    processing_ = true;
    owner->apply_undo_action(action);
    processing_ = false;
}

void undo_manager::clear() {
    undo_stack_.clear();
    redo_stack_.clear();
    estimated_bytes_ = 0;
}

void undo_manager::drop_actions_of(const undoable_object* client) {
    const auto made_by_client = [client](const std::unique_ptr<undo_action>& action) {
        return action->get_owner() == client;
    };
    // Subtract before erasing, while the sizes can still be read; redo actions were never counted.
    for (const std::unique_ptr<undo_action>& action : undo_stack_)
        if (made_by_client(action)) estimated_bytes_ -= action->get_estimated_size();
    std::erase_if(undo_stack_, made_by_client);
    std::erase_if(redo_stack_, made_by_client);
}

const undo_action* undo_manager::get_oldest_action() const {
    return undo_stack_.empty() ? nullptr : undo_stack_.front().get();
}

}  // namespace kelm
