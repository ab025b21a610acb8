// The toolkit's lifetimes under random use: a tree of windows, containers, tables, tab widgets
// (pages torn off and put back), contextual menus, message boxes, fold items and labels being
// edited takes random pointer and key input, while the application's callbacks, the items' own
// callbacks, queued callback events and signal slots delete or make again the sender, a sibling,
// the parent or the whole window, and connect and disconnect slots; the interface itself is
// destroyed between steps. Any use of freed memory, leak or broken check is a finding.
// Input: every byte is a choice; the run ends with the bytes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/fixed_metrics_backend.h"
#include "kelm/gl/ui/velg/item_watch_list.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/menu_button.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_cell.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/signal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm::velg;

// The input read as choices; zeros once it has run out.
class choices {
public:
    choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int below(int n) { return n <= 1 ? 0 : byte() % n; }
    bool flip() { return (byte() & 1) != 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Keys that do things: Tab, Enter, Escape, the arrows, Delete, Backspace, F2, F3, F4, 'A', and
// the modifiers, which the key entry tracks.
constexpr std::array<int, 16> keys = {0x09, 0x0D, 0x1B, 0x25, 0x26, 0x27, 0x28, 0x2E,
                                      0x08, 0x71, 0x72, 0x73, 0x41, 0x10, 0x11, 0x12};
// What the window layer hands on_mouse: (button, action); -1 is a move with a button held.
constexpr std::array<std::array<int, 2>, 9> mouse_events = {{{0, 0}, {0, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1},
                                                             {-1, -1}, {0, 4}, {1, 5}}};
// Enough for many windows and tabs, few enough that a step stays quick.
constexpr size_t most_items = 160;
// How deep callbacks may start further steps from inside a step.
constexpr int deepest_reaction = 2;

class lifetime_stress {
public:
    lifetime_stress(choices& in, std::shared_ptr<fixed_metrics_backend> backend)
        : in_(in), backend_(std::move(backend)) {}

    void run() {
        start_interface();
        while (!in_.empty()) step();
        tokens_.clear();
        known_.reset();
        velg_interface::destroy_instance();
    }

private:
    velg_interface& ui() { return velg_interface::instance(); }

    // A fresh interface with the application's two callbacks, each reacting to what it hears.
    void start_interface() {
        known_ = std::make_unique<item_watch_list>(std::vector<item*>{});
        ui().set_workspace_size(1280, 1024);
        ui().set_display_areas({{0, 0, 640, 1024}, {640, 0, 640, 1024}});
        ui().wheel_zoom_enabled_ = in_.flip();
        ui().set_event_callback([this](event& e) { react(&e); });
        ui().set_mouse_callback([this](mouse_data&) { react(nullptr); });
    }

    void step() {
        switch (in_.below(20)) {
            case 0: add_window(); break;
            case 1:
            case 2: add_child(); break;
            case 3: delete_something(nullptr); break;
            case 4: work_tabs(); break;
            case 5: push_box(); break;
            case 6: answer_box(); break;
            case 7: give_menu(); break;
            case 8: give_callback(); break;
            case 9:
            case 10: mouse(); break;
            case 11: key(); break;
            case 12: fold(); break;
            case 13: connect_slot(); break;
            case 14:
                if (in_.below(4) == 0) restart_interface();
                break;
            case 15: ui().draw(); break;
            case 16: window_state(); break;
            case 17: work_table(); break;
            case 18: queue_callback_event(); break;
            default: focus_or_front(); break;
        }
    }

    void restart_interface() {
        tokens_.clear();
        known_.reset();
        velg_interface::destroy_instance();
        start_interface();
    }

    // What a callback may do while the toolkit is inside a step.
    void react(const event* heard) {
        if (depth_ >= deepest_reaction || in_.empty()) return;
        ++depth_;
        switch (in_.below(6)) {
            case 0: delete_something(heard); break;
            case 1: add_child(); break;
            case 2: step_without_restart(); break;
            case 3: connect_slot(); break;
            case 4: drop_token(); break;
            default: break;
        }
        --depth_;
    }

    // destroy_instance from inside the interface's own call would delete the caller.
    void step_without_restart() {
        const uint8_t at = in_.byte();
        if (at % 20 == 14) return;
        switch (at % 8) {
            case 0: add_window(); break;
            case 1: work_tabs(); break;
            case 2: push_box(); break;
            case 3: answer_box(); break;
            case 4: fold(); break;
            case 5: window_state(); break;
            case 6: work_table(); break;
            default: focus_or_front(); break;
        }
    }

    int next_id() { return 1000 + in_.below(40); }

    void remember(item* made) {
        if (known_->size() < most_items * 4) known_->push_back(made);
    }

    std::vector<item*> living() const {
        std::vector<item*> found;
        for (size_t n = 0; n < known_->size(); ++n)
            if (item* each = known_->at(n)) found.push_back(each);
        return found;
    }

    item* pick() {
        const std::vector<item*> found = living();
        return found.empty() ? nullptr : found[static_cast<size_t>(in_.below(static_cast<int>(found.size())))];
    }

    container* pick_container() {
        item* chosen = pick();
        if (!chosen) return nullptr;
        if (chosen->get_kind() == kind_container) return static_cast<container*>(chosen);
        return chosen->get_parent();
    }

    template <typename wanted>
    wanted* pick_of_type(int type) {
        std::vector<item*> found = living();
        std::erase_if(found, [type](const item* each) { return each->get_type() != type; });
        return found.empty() ? nullptr
                             : static_cast<wanted*>(found[static_cast<size_t>(in_.below(static_cast<int>(found.size())))]);
    }

    void add_window() {
        if (living().size() >= most_items) return;
        auto* window = new widget("window", next_id(), true, true, false, {0, 0});
        window->set_size(100 + in_.below(300), 80 + in_.below(300));
        window->set_maximise_button(in_.flip());
        ui().add_top_container(window);
        window->set_position(in_.below(900), in_.below(700));
        remember(window);
    }

    void add_child() {
        container* parent = pick_container();
        // A table's children are its own parts.
        if (!parent || parent->get_type() == type_id::table || living().size() >= most_items) return;
        item* made = make_child();
        parent->insert_item(made);
        // A tab widget takes only widgets.
        if (made->get_parent() == nullptr) {
            delete made;
            return;
        }
        remember(made);
        made->set_str_id(in_.flip() ? "named" : "other");
    }

    item* make_child() {
        switch (in_.below(6)) {
            case 0: {
                auto* text = new label("text", next_id());
                text->set_editable(in_.flip());
                return text;
            }
            case 1: return new button("press", next_id());
            case 2: {
                auto* grid = new table("grid", next_id());
                grid->set_dimensions(static_cast<unsigned>(in_.below(6)), static_cast<unsigned>(in_.below(4)));
                return grid;
            }
            case 3: return new tab_widget("tabs", next_id(), true, false, false, {0, 0}, in_.flip());
            default: {
                auto* box = new widget("group", next_id(), true, in_.flip(), in_.flip(), {0, 0});
                box->set_size(20 + in_.below(200), 20 + in_.below(200));
                return box;
            }
        }
    }

    // The chosen item goes: deleted directly, through its parent, as a window or as a box; or
    // one near the event's sender goes.
    void delete_something(const event* heard) {
        item* doomed = heard && in_.flip() ? near_sender(*heard) : pick();
        if (!doomed) return;
        container* parent = doomed->get_parent();
        if (doomed->get_type() == type_id::message_box) {
            ui().remove_pop_up(static_cast<message_box*>(doomed), true);
        } else if (!parent && doomed->get_kind() == kind_container) {
            ui().remove_top_container(static_cast<container*>(doomed), true);
        } else if (parent && in_.flip()) {
            parent->remove_item(doomed, true);
        } else if (parent) {
            delete doomed;
        }
    }

    // The sender, a sibling, the parent or the whole window of an event, of the items the
    // application made: the parts a widget makes for itself (a cell's label, a tab) are its own,
    // and the application never deletes them.
    item* near_sender(const event& heard) {
        item* sender = made_here(ui().get_item(heard.id, 0));
        if (!sender) return nullptr;
        container* parent = sender->get_parent();
        switch (in_.below(4)) {
            case 0: return sender;
            case 1: return parent ? made_here(parent->get_item_at_index(in_.below(parent->get_item_count()))) : nullptr;
            case 2: return made_here(parent);
            default: return made_here(sender->get_top_container());
        }
    }

    // The item or its nearest ancestor that this stress made.
    item* made_here(item* found) const {
        const std::vector<item*> made = living();
        for (item* at = found; at; at = at->get_parent())
            if (std::find(made.begin(), made.end(), at) != made.end()) return at;
        return nullptr;
    }

    void work_tabs() {
        auto* tabs = pick_of_type<tab_widget>(type_id::tab_widget);
        if (!tabs) return;
        const int index = in_.below(4);
        switch (in_.below(5)) {
            case 0: {
                auto* page = new widget("page", next_id(), true, true, false, {0, 0});
                page->set_size(60 + in_.below(100), 40 + in_.below(100));
                tabs->insert_tab(page);
                remember(page);
                break;
            }
            case 1: tabs->set_tab_floating(index, in_.flip()); break;
            case 2: tabs->set_current_tab(index); break;
            case 3: tabs->set_fold_on_current_tab(in_.flip()); break;
            default:
                if (in_.flip()) tabs->clear_tabs();
                break;
        }
    }

    void push_box() {
        const int id = next_id();
        event carried(type_id::button, id);
        auto* box = new message_box("box", "text", id, {in_.below(600), in_.below(600)}, in_.flip(),
                                    message_box_button("OK", 1, carried, 0x0D),
                                    message_box_button("Cancel", 0, event(), 0x1B), nullptr);
        ui().push_message_box(box, in_.flip());
        remember(box);
    }

    void answer_box() {
        const std::vector<message_box*>& boxes = ui().get_pop_ups();
        if (boxes.empty()) return;
        message_box* box = boxes[static_cast<size_t>(in_.below(static_cast<int>(boxes.size())))];
        event pressed;
        if (in_.flip())
            box->button_0_pressed(pressed);
        else
            box->button_1_pressed(pressed);
    }

    void give_menu() {
        item* owner = pick();
        if (!owner) return;
        auto entries = std::make_shared<contextual_menu>("menu", next_id(), owner);
        for (int n = in_.below(3); n >= 0; --n) entries->insert_menu_button(menu_button("entry", next_id()));
        owner->set_contextual_menu(entries);
        if (in_.flip()) {
            ui().set_focus(owner);
            ui().open_contextual_menu(entries.get());
        }
    }

    void give_callback() {
        if (item* chosen = pick()) chosen->set_callback([this](event& e) { react(&e); });
    }

    // A point of a known item, or of nowhere in particular, in window pixels.
    std::array<int, 2> some_point() {
        item* target = in_.flip() ? pick() : nullptr;
        if (!target) return {in_.below(256) * 5, in_.below(256) * 4};
        const vec2i at = target->get_absolute_position();
        const vec2i point{at.x + in_.below(std::max(target->get_width(), 1)),
                          at.y + in_.below(std::max(target->get_height(), 1))};
        const vec2i window = ui().item_to_window(point, target->is_in_workspace());
        return {window.x, window.y};
    }

    void mouse() {
        backend_->set_modifier_keys({in_.below(8) == 0, in_.below(8) == 0, in_.below(8) == 0});
        const auto [x, y] = some_point();
        const int chosen = in_.below(static_cast<int>(mouse_events.size()) + 2);
        if (chosen == static_cast<int>(mouse_events.size())) {
            ui().on_mouse_hover(x, y);
            return;
        }
        // The other wheel direction.
        if (chosen > static_cast<int>(mouse_events.size())) {
            ui().on_mouse(x, y, 1, mouse_wheel_backward);
            return;
        }
        const auto [button, action] = mouse_events[static_cast<size_t>(chosen)];
        ui().on_mouse(x, y, button, action);
    }

    void key() {
        const int virtual_key = keys[static_cast<size_t>(in_.below(static_cast<int>(keys.size())))];
        constexpr std::array<int, 4> states = {key_state_pressed, key_state_pressed, 2, key_state_released};
        int state = states[static_cast<size_t>(in_.below(static_cast<int>(states.size())))];
        ui().on_key(virtual_key, state);
        if (in_.flip()) ui().on_char(static_cast<char>('a' + in_.below(26)));
    }

    void fold() {
        container* folding = pick_container();
        if (!folding) return;
        std::vector<item*> below = folding->get_items_by_type(0);
        std::vector<item*> chosen;
        for (size_t n = 1; n < below.size() && chosen.size() < 4; ++n)
            if (in_.flip()) chosen.push_back(below[n]);
        folding->set_foldable(true);
        folding->set_fold_items(std::move(chosen));
        if (in_.flip()) folding->toggle_folded();
    }

    void connect_slot() {
        const auto on_signal = [this] {
            if (in_.flip())
                drop_token();
            else
                react(nullptr);
        };
        if (in_.flip())
            tokens_.push_back(ui().get_key_signal().connect([on_signal](int, int) { on_signal(); }));
        else
            tokens_.push_back(ui().get_mouse_signal().connect([on_signal](const mouse_data&) { on_signal(); }));
    }

    // A slot's own token, another's, or none.
    void drop_token() {
        if (tokens_.empty()) return;
        tokens_[static_cast<size_t>(in_.below(static_cast<int>(tokens_.size())))].reset();
        if (in_.flip()) std::erase(tokens_, nullptr);
    }

    void window_state() {
        const std::vector<container*>& tops = ui().get_top_containers();
        if (tops.empty()) return;
        container* top = tops[static_cast<size_t>(in_.below(static_cast<int>(tops.size())))];
        event e(top->get_type(), top->get_id());
        e.event_type = in_.flip() ? event_kind::maximise : event_kind::restore_maximised;
        ui().dispatch_event(e);
    }

    void work_table() {
        auto* grid = pick_of_type<table>(type_id::table);
        if (!grid) return;
        switch (in_.below(4)) {
            case 0:
                grid->set_dimensions(static_cast<unsigned>(in_.below(8)), static_cast<unsigned>(in_.below(5)));
                break;
            case 1: grid->get_cell(in_.below(8), in_.below(5))->set_label(in_.flip() ? "" : "cell"); break;
            case 2: grid->set_str_id("named", true, in_.flip()); break;
            default:
                grid->get_item_by_str_id(invalid_id, "named", in_.flip() ? type_id::widget : type_id::label);
                grid->get_items_by_type(type_id::icon);
                break;
        }
    }

    void queue_callback_event() {
        item* sender = pick();
        if (!sender) return;
        ui().queue_event_with_callback(event(sender->get_type(), sender->get_id()), [this](event& e) { react(&e); },
                                       sender);
        if (in_.flip()) ui().process_events();
    }

    void focus_or_front() {
        item* chosen = pick();
        if (!chosen) return;
        if (in_.flip()) {
            ui().set_focus(chosen);
        } else if (container* top = chosen->get_top_container()) {
            ui().set_foreground_container(top);
        }
    }

    choices& in_;
    std::shared_ptr<fixed_metrics_backend> backend_;
    // Every item made, its entry cleared when it dies.
    std::unique_ptr<item_watch_list> known_;
    std::vector<std::unique_ptr<kelm::signal_token_base>> tokens_;
    int depth_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet_log();
    static const std::shared_ptr<fixed_metrics_backend> backend = [] {
        auto made = std::make_shared<fixed_metrics_backend>(7, 13);
        set_backend(made);
        return made;
    }();
    choices in(data, size);
    lifetime_stress(in, backend).run();
    return 0;
}
