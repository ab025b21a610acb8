// A container reads and sets the values of the controls inside it by id: getters answer the
// first control of their class or a fixed "none", setters write every control of their class
// with the id (or the first child with it) without events and without clamping, and say whether
// anything had the id.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

// A combo whose entries the test gives.
class filled_combo : public combo {
public:
    // The entries are moved in inside the body because items_ belongs to the base class and cannot
    // be named in this initializer list.
    filled_combo(int id, std::vector<combo_item> entries) : combo("", id) { items_ = std::move(entries); }
};

// An unscoped enum, so the names pass straight into the int id parameters. The values must stay
// distinct: a second control with a used id would change what the lookups find. shared_id is the
// deliberate exception, carried by two sliders, and unknown_id is given to no control, so a lookup
// with it has to miss.
enum ids : int {
    window_id = 1,
    inner_id = 2,
    slider_id = 10,
    ltc_id = 11,
    slider_2d_id = 12,
    toggle_id = 13,
    check_id = 14,
    combo_id = 15,
    empty_combo_id = 16,
    label_id = 17,
    shared_id = 18,
    unknown_id = 99,
};

// Builds one window with an inner container and keeps a typed pointer to each control. Tests call
// the container's getters and setters by id and then compare with what the control itself reports
// through these pointers.
class container_values_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        // The callback stores copies, so events stays empty for as long as nothing in the tree has
        // raised an event. The setter test relies on that at its end.
        ui().set_event_callback([this](event& e) { events.push_back(e); });
        window = new widget("window", window_id, true, false, true, {0, 0});
        ui().add_top_container(window);
        // The nested container separates a deep search from a direct one: bar, on and
        // second_shared sit in it, so the window reaches them when it descends and misses them
        // when asked for direct children.
        inner = new widget("inner", inner_id, true, false, true, {0, 0});
        window->insert_item(inner);
        bar = add(inner, new slider("", slider_id, 0.3, 0, 1));
        time = add(window, new slider_ltc("", ltc_id, 45, 0, 300));
        pad = add(window, new slider_2d("", slider_2d_id, value_pair{0.2, 0.4}, value_pair{0, 0}, value_pair{1, 1}));
        on = add(inner, new toggle("", toggle_id, true));
        tick = add(window, new check_box("", check_id, false));
        choice = add(window, new filled_combo(combo_id, {{"one", 100}, {"two", 200}, {"three", 300}}));
        empty = add(window, new filled_combo(empty_combo_id, {}));
        text = add(window, new label("text", label_id));
        // Two sliders share an id at different depths and start from different values, 0.1 and
        // 0.9, so a getter's answer tells which of them was found, and a setter can be checked for
        // reaching both.
        first_shared = add(window, new slider("", shared_id, 0.1, 0, 1));
        second_shared = add(inner, new slider("", shared_id, 0.9, 0, 1));
    }
    template <typename control>
    control* add(container* parent, control* made) {
        // The control goes in as a plain item but comes back with its own class, which lets SetUp
        // create, insert and store it in one statement.
        parent->insert_item(made);
        return made;
    }
    // The values every setter case starts from.
    void reset_values() {
        // The setter cases run on one tree in one test, so whatever a case writes would leak into
        // the next. Several cases check that bar still holds 0.3 after a call that must not touch
        // it, which means something only if the 7.5 of the first case is gone.
        bar->set_value(0.3);
        first_shared->set_value(0.1);
        second_shared->set_value(0.9);
        time->set_value(45);
        pad->set_value({0.2, 0.4});
        on->set_value(true);
        tick->set_ticked(false);
        // Index -1 means no current entry, so a combo case that ends on an entry proves that its
        // own setter selected it.
        choice->select_index(-1);
        on->set_label("");
        text->set_label("text");
    }
    void expect_no_events() {
        // Events reach the callback when they are processed. Checking before this call could miss
        // some that are still queued.
        ui().process_events();
        EXPECT_TRUE(events.empty());
    }

    widget* window = nullptr;
    widget* inner = nullptr;
    slider* bar = nullptr;
    slider_ltc* time = nullptr;
    slider_2d* pad = nullptr;
    toggle* on = nullptr;
    check_box* tick = nullptr;
    filled_combo* choice = nullptr;
    filled_combo* empty = nullptr;
    label* text = nullptr;
    slider* first_shared = nullptr;
    slider* second_shared = nullptr;
    std::vector<event> events;
};

TEST_F(container_values_test, getters_read_the_first_control_of_their_class_or_answer_none) {
    EXPECT_EQ(window->get_slider_value(slider_id), 0.3);  // inside a nested container
    // The same getter also answers for the timecode slider, whereas a label with a matching id
    // counts as no slider and gives the fixed -1.0.
    EXPECT_EQ(window->get_slider_value(ltc_id), 45);
    EXPECT_EQ(window->get_slider_value(label_id), -1.0);
    EXPECT_EQ(window->get_slider_value(unknown_id), -1.0);
    EXPECT_EQ(window->get_slider_value(invalid_id), -1.0);
    // Two sliders have this id, and the test does not fix whether the window's own children or the
    // nested ones come first. It asks get_items_by_id for the order and expects the value of
    // whichever is in front.
    const double shared = window->get_slider_value(shared_id);
    EXPECT_EQ(shared, window->get_items_by_id(shared_id, type_id::slider).front() == first_shared ? 0.1 : 0.9);
    EXPECT_EQ(window->get_slider_2d_value(slider_2d_id), (std::array<double, 2>{0.2, 0.4}));
    EXPECT_EQ(window->get_slider_2d_value(slider_id), (std::array<double, 2>{-1.0, -1.0}));
    EXPECT_TRUE(window->get_toggle_value(toggle_id));
    EXPECT_FALSE(window->get_toggle_value(check_id));
    EXPECT_FALSE(window->get_toggle_value(unknown_id));
    EXPECT_EQ(window->get_combo_value(empty_combo_id), -1);  // no entries: no current one
    // A missing combo answers 0, which differs from the -1 of a combo that exists but has no
    // current entry. A caller therefore cannot tell a missing combo from one standing on its first
    // entry.
    EXPECT_EQ(window->get_combo_value(unknown_id), 0);
    EXPECT_EQ(window->get_combo_value(toggle_id), 0);
    choice->select_index(2);
    EXPECT_EQ(window->get_combo_value(combo_id), 2);
    // With three entries the valid indexes are 0 to 2. Index 7 does not keep the earlier choice of
    // 2 but clears it, and the getter then reports -1.
    choice->select_index(7);  // not an entry
    EXPECT_EQ(window->get_combo_value(combo_id), -1);
    // Only the inner container's own controls are below it.
    EXPECT_EQ(inner->get_slider_value(ltc_id), -1.0);
}

TEST_F(container_values_test, setters_write_every_control_of_their_class_and_say_whether_the_id_was_found) {
    // One row of the table: set makes the call under test, answer is the return value it must
    // give, and written looks at the controls afterwards. The two are checked apart because a
    // setter may report success without having changed anything.
    struct setter_case {
        const char* what;
        std::function<bool()> set;
        bool answer;
        std::function<bool()> written;
    };
    // The answers differ by setter. A deep set_slider_value says true even for an unknown id,
    // while the direct form says false when the id is not a child. The toggle setter says false
    // for an unknown id, yet true for a direct check box that it leaves unticked. Entry id 300
    // selects index 2, whereas 400 matches no entry and clears the choice. A timecode value of 90
    // shows as 00:00:03:00, which is 30 to the second.
    const setter_case cases[] = {
        {"slider out of range", [&] { return window->set_slider_value(slider_id, 7.5, false); }, true,
         [&] { return bar->get_value() == 7.5 && bar->get_value_text() == "7.50"; }},
        {"slider unknown id", [&] { return window->set_slider_value(unknown_id, 0.5, false); }, true,
         [&] { return bar->get_value() == 0.3; }},
        {"slider invalid id", [&] { return window->set_slider_value(invalid_id, 0.5, false); }, true,
         [&] { return bar->get_value() == 0.3; }},
        {"slider direct, not a child", [&] { return window->set_slider_value(slider_id, 0.5, true); }, false,
         [&] { return bar->get_value() == 0.3; }},
        {"slider direct child", [&] { return inner->set_slider_value(slider_id, 0.5, true); }, true,
         [&] { return bar->get_value() == 0.5; }},
        {"shared id", [&] { return window->set_slider_value(shared_id, 0.6, false); }, true,
         [&] { return first_shared->get_value() == 0.6 && second_shared->get_value() == 0.6; }},
        {"timecode", [&] { return window->set_slider_ltc_value(ltc_id, 90, false); }, true,
         [&] { return time->get_value() == 90 && time->get_value_text() == "00:00:03:00"; }},
        {"timecode wrong class", [&] { return window->set_slider_ltc_value(slider_id, 90, false); }, false,
         [&] { return bar->get_value() == 0.3; }},
        {"two-axis", [&] { return window->set_slider_2d_value(slider_2d_id, {0.7, 0.8}, false); }, true,
         [&] { return pad->get_value() == value_pair{0.7, 0.8}; }},
        {"toggle", [&] { return window->set_toggle_value(toggle_id, false, false); }, true,
         [&] { return !on->get_value(); }},
        {"toggle unknown id", [&] { return window->set_toggle_value(unknown_id, false, false); }, false,
         [&] { return on->get_value(); }},
        {"toggle direct on a check box", [&] { return window->set_toggle_value(check_id, true, true); }, true,
         [&] { return !tick->is_checked(); }},
        {"check box", [&] { return window->set_check_box_value(check_id, true, false); }, true,
         [&] { return tick->is_checked(); }},
        {"check box direct", [&] { return window->set_check_box_value(check_id, true, true); }, true,
         [&] { return tick->is_checked(); }},
        {"combo index", [&] { return window->set_combo_value(combo_id, 1, false); }, true,
         [&] { return choice->get_current_index() == 1 && choice->get_label() == "two"; }},
        {"combo entry id", [&] { return window->set_combo_value_by_id(combo_id, 300, false); }, true,
         [&] { return choice->get_current_index() == 2 && choice->get_label() == "three"; }},
        {"combo unknown entry id", [&] { return window->set_combo_value_by_id(combo_id, 400, false); }, true,
         [&] { return choice->get_current_index() == -1 && choice->get_label().empty(); }},
        {"label of any class", [&] { return window->set_item_label(toggle_id, "Loop", false); }, true,
         [&] { return on->get_label() == "Loop"; }},
        {"label unknown id", [&] { return window->set_item_label(unknown_id, "x", true); }, false,
         [&] { return text->get_label() == "text"; }},
        // The container's own id is found even without a control of the class.
        {"own id", [&] { return window->set_toggle_value(window_id, false, false); }, true,
         [&] { return on->get_value(); }},
    };
    for (const setter_case& c : cases) {
        // Must come before the call, since written compares with the starting values.
        reset_values();
        EXPECT_EQ(c.set(), c.answer) << c.what;
        EXPECT_TRUE(c.written()) << c.what;
    }
    // Checked once after the loop, so it covers the setters of the whole table and the resets
    // between them.
    expect_no_events();
}

}  // namespace
}  // namespace kelm::velg::test
