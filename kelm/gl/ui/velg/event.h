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

// Event kinds: what happened. The application treats a kind it does not know as a no-op.
namespace event_kind {
inline constexpr int action = 0;               // menu entry chosen, side area, held button
inline constexpr int press = 1;                // on a GL widget or a table cell
inline constexpr int release = 2;              // on a table cell
inline constexpr int drag_move = 4;            // move with a button held on a table cell
inline constexpr int double_click = 5;
inline constexpr int key_binding = 6;          // i_value the virtual key; a, b, c_data ctrl, alt, shift
inline constexpr int text_changed = 7;         // s_value the new text, s_data the previous one
inline constexpr int line_dragged = 8;
inline constexpr int resized = 9;              // a_data, b_data the width and height
inline constexpr int drop = 10;
inline constexpr int value_changed = 12;
inline constexpr int selection_changed = 13;
inline constexpr int rows_moved = 14;
inline constexpr int closed = 18;
inline constexpr int minimised = 19;
inline constexpr int restored = 20;
inline constexpr int help = 21;
inline constexpr int pop_up_closed = 23;
inline constexpr int contextual_menu_opened = 24;
inline constexpr int copy = 28;
inline constexpr int paste = 29;
inline constexpr int pan_zoom_double_click = 33;
inline constexpr int cell_drag_started = 34;
inline constexpr int maximise = 37;            // the top container whose id is the event's id
inline constexpr int table_sort = 38;
inline constexpr int cell_entered = 39;
inline constexpr int cell_left = 40;
inline constexpr int drop_down_stepped = 41;
inline constexpr int folded = 42;
inline constexpr int restore_maximised = 46;   // the top container whose id is the event's id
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

    // Gives the event its undo copy (the event as `to_before` sets back the value it changes)
    // and its redo copy (the event as it stands), neither carrying copies of its own.
    void attach_undo_and_redo(const std::function<void(event&)>& to_before);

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

class item;

// An event for an item's private callback. It dies with its sender: forgetting the sender drops
// it, so a callback never runs for an item that is gone.
struct callback_event {
    event e;
    std::function<void(event&)> callback;
    const item* sender = nullptr;  // not owning
    bool dropped = false;
};

}  // namespace kelm::velg
