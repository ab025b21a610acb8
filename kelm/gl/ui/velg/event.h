#pragma once
// The velg event: a value record that says which item sent it (type and id), what happened (the
// event kind) and with which values. Copies are deep: the nested undo and redo events belong to
// the event that points to them. callback_event pairs an event with an item's private callback.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelm/key_modifier_state.h"

namespace kelm::velg {

// What value_type says carries the value.
inline constexpr int value_type_none = 0;
inline constexpr int value_type_double = 1;
inline constexpr int value_type_int = 2;

// Event kinds that the toolkit core sends or acts on (the widget classes add their own).
namespace event_kind {
inline constexpr int action = 0;
inline constexpr int text_changed = 7;
inline constexpr int resized = 9;
inline constexpr int drop = 10;
inline constexpr int value_changed = 12;
inline constexpr int closed = 18;
inline constexpr int minimised = 19;
inline constexpr int restored = 20;
inline constexpr int pop_up_closed = 23;
}  // namespace event_kind

class event {
public:
    event() = default;
    // value_type double with d_value 0.
    event(int type, int id);
    // value_type int; d_value holds the same number.
    event(int type, int id, int value);
    // value_type double; i_value 0.
    event(int type, int id, double value);

    event(const event& other);
    event(event&& other) noexcept = default;
    event& operator=(const event& other);
    event& operator=(event&& other) noexcept = default;
    ~event() = default;

    int type = 0;
    int event_type = -1;
    std::string event_name;
    int id = -1;
    std::string string_id;
    int caller_id = -1;
    std::string caller_string_id;
    int value_type = value_type_none;
    double d_value = 0.0;
    int i_value = 0;
    bool b_value = false;
    std::string s_value;
    std::vector<int> l_value;
    std::vector<int> l_value_ids;
    bool external_trigger = false;
    bool cue_trigger = false;  // never recorded as an undo action
    bool remote_event = false;
    bool need_remote_update = false;
    double a_data = -1.0;
    double b_data = -1.0;
    double c_data = -1.0;
    double d_data = -1.0;
    std::string s_data;
    int mouse_state = -1;
    key_modifier_state key_modifiers_state;
    bool network_event = false;
    std::unique_ptr<event> undo_event;
    std::unique_ptr<event> redo_event;
};

struct callback_event {
    event e;
    std::function<void(event&)> callback;
};

}  // namespace kelm::velg
