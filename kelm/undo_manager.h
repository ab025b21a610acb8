#pragma once
// The process-wide history of undoable actions: undoable objects register with the undo_manager
// and hand it the actions they want remembered. Undoing applies an action's undo state and moves
// it to the redo stack; redoing applies its redo state and moves it back; a new action empties
// the redo stack. The undo stack's estimated memory is capped; the oldest actions go first.
// Used on the GUI thread only; instance() is safe from any thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kelm {

class undoable_object;

class undo_action {
public:
    // The owner is not owned; both states start empty.
    undo_action(undoable_object* owner, std::string action_type, std::string action_description);

    void set_undo_state(std::string state) { undo_action_state_ = std::move(state); }
    void set_redo_state(std::string state) { redo_action_state_ = std::move(state); }
    const std::string& get_undo_state() const { return undo_action_state_; }
    const std::string& get_redo_state() const { return redo_action_state_; }
    const std::string& get_description() const { return action_description_; }
    // A copy whose undo state is this one's redo state and the other way round: applying it
    // redoes this action.
    undo_action reversed() const;

    undoable_object* get_owner() const { return owner_; }
    const std::string& get_action_type() const { return action_type_; }

    // The bytes of the four texts plus the record itself.
    int64_t get_estimated_size() const;

private:
    undoable_object* owner_;
    std::string action_type_;
    std::string action_description_;
    std::string undo_action_state_;
    std::string redo_action_state_;
};

// Base of the objects that make and apply undo actions. Construction registers the object with
// the manager; destruction does not unregister it (the list only prevents double registration).
class undoable_object {
public:
    undoable_object();
    virtual ~undoable_object() = default;

    virtual std::string get_undo_client_name() const = 0;
    virtual std::unique_ptr<undo_action> make_undo_action(const undo_action& action) = 0;
    // Restores the action's undo state.
    virtual void apply_undo_action(const undo_action& action) = 0;
    virtual void restore_state(const undo_action& action) { apply_undo_action(action); }

    bool is_undo_enabled() const { return undo_enabled_; }

protected:
    bool undo_enabled_ = true;
};

class undo_manager {
public:
    static constexpr int64_t default_byte_cap = 52428800;

    static undo_manager& instance();

    undo_manager(const undo_manager&) = delete;
    undo_manager& operator=(const undo_manager&) = delete;

    // Adds the client unless it is registered already.
    void register_client(undoable_object* client);
    bool is_registered(const undoable_object* client) const;
    size_t get_client_count() const { return clients_.size(); }

    // Takes the action onto the undo stack and empties the redo stack. Beyond the byte cap the
    // oldest actions are dropped, never the newest. A null action does nothing; an action pushed
    // while an undo or redo is being applied is refused with an ERROR line.
    void push_action(std::unique_ptr<undo_action> action);
    // The newest action's undo state is applied by its owner; the action goes to the redo stack.
    // False when there is nothing to undo, or during another undo or redo.
    bool undo();
    // The newest undone action's redo state is applied; the action goes back to the undo stack.
    // False when there is nothing to redo, or during another undo or redo.
    bool redo();
    // Deletes every action of both stacks.
    void clear();
    // Deletes the actions of both stacks that the client made: a client going away calls it.
    void drop_actions_of(const undoable_object* client);

    bool is_enabled() const { return is_enable_; }
    // Undoable objects check this before recording; a push while disabled is still recorded,
    // with an assertion line.
    void set_enabled(bool enabled) { is_enable_ = enabled; }

    size_t get_undo_count() const { return undo_stack_.size(); }
    size_t get_redo_count() const { return redo_stack_.size(); }
    int64_t get_estimated_bytes() const { return estimated_bytes_; }
    // The oldest action still kept, or null.
    const undo_action* get_oldest_action() const;

private:
    undo_manager() = default;
    ~undo_manager();

    void push_undo(std::unique_ptr<undo_action> action);
    // Has the owner apply the action, with pushes refused meanwhile.
    void apply(undoable_object* owner, const undo_action& action);

    std::vector<undoable_object*> clients_;
    std::deque<std::unique_ptr<undo_action>> undo_stack_;
    std::vector<std::unique_ptr<undo_action>> redo_stack_;
    bool is_enable_ = true;
    bool processing_ = false;
    int64_t estimated_bytes_ = 0;
    int64_t byte_cap_ = default_byte_cap;
};

}  // namespace kelm
