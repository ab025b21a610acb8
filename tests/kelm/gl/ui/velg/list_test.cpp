// Lists and trees: rows inserted and removed with their subtrees, folding, the selection in its
// three modes by code, pointer and keys, drops of the list's own rows (between rows, onto rows,
// into subtrees refused) and the replay of the move events.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/clock.h"
#include "kelm/platform/window_messages.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::velg::test {
namespace {

// Comes back as the id of events relayed by the list and as the type_id of a drag of its rows,
// which is how the tests tell that an event or a drag belongs to this list.
constexpr int list_id = 20;
// With margin and spacing at 0, row n of an unfolded list starts at y = 16 * n and has its middle
// at 16 * n + 8. The pointer offsets in the tests (4, 8, 9, 12) are chosen against that middle, so
// another height would change what they hit.
constexpr int row_height = 16;

// One row of a tree: its label and depth; its custom id is 100 + its place in the fill.
struct row_spec {
    std::string label;
    // The default lets flat lists be written as {"A"}, {"B"}.
    int depth = 0;
};

// A window at (100, 100) with one empty list in it. Tests act on the list directly or through the
// ui's mouse input; the events this causes wait in the ui until process_events() hands them to the
// callback, which copies them into events_. A test that looks at events therefore has to run
// process_events() or kinds() first, and clears events_ after its preparations so that their
// events are not counted.
class list_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_workspace_size(800, 600);
        ui().set_event_callback([this](event& e) { events_.push_back(e); });
        window_ = new widget("window", 1, true, false, false, {0, 0});
        ui().add_top_container(window_);
        window_->set_position(100, 100);
        subject_ = make_list();
    }

    // Also called a second time by the replay test, which gives a list with the same id, string id
    // and place in the same window. The string id is set because it comes back as the string_id of
    // events and the type_name of drags.
    list* make_list() {
        auto* made = new list("list", list_id, true, false, false, {0, 0});
        made->set_str_id("playlist");
        window_->insert_item(made);
        made->set_position(0, 0);
        made->set_items_size(150, row_height);
        made->set_margin(0);
        made->set_spacing(0);
        return made;
    }

    // A -> A1 -> A1a, A2; B -> B1; C: a tree of 7 rows.
    static std::vector<row_spec> tree() {
        // Rows stand in depth-first order, and a subtree is the run of deeper rows right after its
        // parent: A at row 0 owns rows 1 to 3, B at row 4 owns row 5. The custom ids run from 100
        // for A to 106 for C.
        return {{"A", 0}, {"A1", 1}, {"A1a", 2}, {"A2", 1}, {"B", 0}, {"B1", 1}, {"C", 0}};
    }
    // Expects an empty list: n serves both as the row to insert at and as the offset of the custom
    // id, so rows already there would be pushed behind the new ones. Parents start folded, so a
    // test that needs the deeper rows on screen calls expand_all() next.
    static void fill(list& target, const std::vector<row_spec>& rows) {
        target.lock_size();
        for (size_t n = 0; n < rows.size(); ++n) {
            auto* entry = new list_item(rows[n].label, 100 + static_cast<int>(n));
            entry->set_str_id("row_" + rows[n].label);
            target.insert_list_item(entry, static_cast<int>(n), rows[n].depth);
        }
        // Ends the lock_size() above the loop; the tests read positions only after this.
        target.unlock_size(true);
    }
    // The row count includes hidden rows, so one pass from the top reaches the nested parents too.
    static void expand_all(list& target) {
        for (int row = 0; row < target.get_row_count(); ++row) target.expand_item(row, false);
    }
    // The rows as label:depth, in order.
    static std::vector<std::string> shape(const list& target) {
        std::vector<std::string> found;
        for (const list_item* entry : target.get_list_items())
            found.push_back(entry->get_label() + ":" + std::to_string(entry->get_depth()));
        return found;
    }
    // Visibility is read from the item's parent, the container that holds the whole row with its
    // arrow and texts, and not from the item itself.
    static std::vector<std::string> visible_rows(const list& target) {
        std::vector<std::string> found;
        for (const list_item* entry : target.get_list_items())
            if (entry->get_parent()->is_visible()) found.push_back(entry->get_label());
        return found;
    }
    // The flags agree with the indexes and the row numbers with the places.
    static void expect_consistent(const list& target) {
        // Compares both ways for the rows that exist: a selected flag without an index fails as
        // well as an index without the flag. An index beyond the last row would not be noticed
        // here.
        for (int row = 0; row < target.get_row_count(); ++row) {
            const list_item* entry = target.get_list_item(row);
            // A fatal assertion leaves only this function, and needs it to return void; the
            // calling test goes on after it.
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->get_row_index(), row);
            const auto& selected = target.get_selected_indexes();
            EXPECT_EQ(entry->get_value(), std::ranges::find(selected, row) != selected.end()) << row;
        }
    }
    // Delivers the waiting events, then lists the types of everything received since events_ was
    // last cleared. It does not clear events_ itself, so a second call repeats the earlier types,
    // and a test can still look into events_ afterwards.
    std::vector<int> kinds() {
        ui().process_events();
        std::vector<int> found;
        for (const event& e : events_) found.push_back(e.event_type);
        return found;
    }
    // The window point of a row's label, a few pixels in.
    vec2i row_point(int row) {
        // Absolute coordinates, as on_mouse() takes them; the drop tests use list-local points
        // instead. The row has to be unfolded into view for a click there to reach it.
        const vec2i at = subject_->get_list_item(row)->get_absolute_position();
        return {at.x + 40, at.y + row_height / 2};
    }
    void click(vec2i at, int button = mouse_button_left) {
        ui().on_mouse(at.x, at.y, button, mouse_press);
        ui().on_mouse(at.x, at.y, button, mouse_release);
    }
    // The keys stay held until the next call, so each use is followed by hold(false, false) or
    // another combination before plain clicks.
    void hold(bool ctrl, bool shift) { metrics_->set_modifier_keys({ctrl, false, shift}); }
    // Goes straight to the list, whichever item has the focus, and returns whether the list
    // handled the key.
    bool key(int virtual_key) {
        int state = key_state_pressed;
        return subject_->key_event(virtual_key, state);
    }

    widget* window_ = nullptr;
    list* subject_ = nullptr;
    std::vector<event> events_;
};

TEST_F(list_test, insertion_moves_the_selection_and_renumbers_and_removal_takes_the_whole_subtree) {
    fill(*subject_, tree());
    EXPECT_EQ(subject_->get_max_depth(), 2);
    subject_->set_selection_mode(selection_multiple);
    // The selection is A1a and B1, with B1 current. The new row at 0 pushes both down by one,
    // hence {3, 6}, and the current and anchor indexes must move along with them.
    subject_->set_selected_rows({2, 5}, 5);
    subject_->insert_list_item(new list_item("top", 1), 0, 0);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{3, 6}));
    EXPECT_EQ(subject_->get_current_index(), 6);
    EXPECT_EQ(subject_->get_anchor_index(), 6);
    expect_consistent(*subject_);

    // Removing A takes A1, A1a and A2; the current row B1 moves up by four.
    subject_->remove_list_item(subject_->get_list_item(1));
    // A stood at row 1 with its subtree up to row 4, so the selected A1a at row 3 goes too, and B1
    // goes from 6 to 6 - 4 = 2.
    EXPECT_EQ(shape(*subject_), (std::vector<std::string>{"top:0", "B:0", "B1:1", "C:0"}));
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{2}));
    EXPECT_EQ(subject_->get_current_index(), 2);
    // The maximum depth is expected to shrink with the rows: A1a was the only row of depth 2.
    EXPECT_EQ(subject_->get_max_depth(), 1);
    expect_consistent(*subject_);
    // The current row itself removed: none is current; the deepest rows gone: a flat list.
    subject_->remove_list_item(subject_->get_list_item(2));
    EXPECT_EQ(subject_->get_current_index(), -1);
    EXPECT_EQ(subject_->get_max_depth(), 0);
    // Custom ids belong to the items and outlive the renumbering: C keeps 106 although its row has
    // changed, B with 104 is now at row 1, and 105 left with B1.
    EXPECT_EQ(subject_->get_list_item_by_custom_id(106)->get_label(), "C");
    EXPECT_EQ(subject_->get_row_by_custom_id(104), 1);
    EXPECT_EQ(subject_->get_row_by_custom_id(105), -1);

    subject_->clear();
    EXPECT_EQ(subject_->get_row_count(), 0);
    EXPECT_TRUE(subject_->get_selected_indexes().empty());
    // Asking for a row that does not exist gives null, here row 0 of an empty list.
    EXPECT_EQ(subject_->get_list_item(0), nullptr);
}

TEST_F(list_test, folded_parents_hide_their_subtrees_and_folding_deselects_what_it_hides) {
    fill(*subject_, tree());
    EXPECT_EQ(visible_rows(*subject_), (std::vector<std::string>{"A", "B", "C"}));
    subject_->expand_item(0, false);
    // Unfolding A shows its direct children; A1a stays hidden because A1 is still folded.
    EXPECT_EQ(visible_rows(*subject_), (std::vector<std::string>{"A", "A1", "A2", "B", "C"}));
    subject_->expand_item(0, false);  // already unfolded: nothing, no event
    expand_all(*subject_);
    EXPECT_EQ(visible_rows(*subject_).size(), 7u);
    // The arrows: on parents only, indented by depth; the items after them.
    EXPECT_EQ(subject_->get_list_item(1)->get_position().x, 20 + row_height);
    EXPECT_EQ(subject_->get_list_item(3)->get_position().x, 20 + row_height);
    ui().process_events();
    events_.clear();

    subject_->set_selection_mode(selection_multiple);
    // A1a at row 2 is selected and current and lies under A; B at row 4 lies outside. Folding A
    // must drop the first and keep the second.
    subject_->set_selected_rows({2, 4}, 2);
    subject_->collapse_item(0, false);
    // The order matters: the selection change comes before the fold event. The second fold call
    // further up must not have added anything either, as events_ was cleared only after it.
    EXPECT_EQ(kinds(), (std::vector<int>{event_kind::selection_changed, event_kind::minimised}));
    EXPECT_EQ(events_[1].event_name, "A");
    EXPECT_EQ(events_[1].caller_id, 100);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{4}));
    // The current row was hidden, so there is none now; the list does not pick another one,
    // although B is still selected.
    EXPECT_EQ(subject_->get_current_index(), -1);
    EXPECT_EQ(visible_rows(*subject_), (std::vector<std::string>{"A", "B", "B1", "C"}));
    // A row without children sends only its fold event; a folded row nothing.
    events_.clear();
    subject_->collapse_item(6, false);
    subject_->collapse_item(6, false);
    EXPECT_EQ(kinds(), (std::vector<int>{event_kind::minimised}));

    // Ctrl on a fold arrow unfolds the whole subtree.
    for (int row = 0; row < subject_->get_row_count(); ++row) subject_->collapse_item(row, false);
    hold(true, false);
    const vec2i arrow = subject_->get_list_item(0)->get_parent()->get_absolute_position();
    // 8 pixels from the row's corner is inside the arrow, because A has depth 0 and its arrow is
    // not indented.
    click({arrow.x + 8, arrow.y + 8});
    hold(false, false);
    ui().process_events();
    // A1a is in view, so A1 was unfolded along with A; B1 is missing, so the unfolding kept to A's
    // subtree.
    EXPECT_EQ(visible_rows(*subject_), (std::vector<std::string>{"A", "A1", "A1a", "A2", "B", "C"}));
}

TEST_F(list_test, selection_operations_keep_to_their_modes) {
    fill(*subject_, tree());
    expand_all(*subject_);
    subject_->set_selection_mode(selection_none);
    subject_->select_index(2);
    EXPECT_TRUE(subject_->get_selected_indexes().empty());

    subject_->set_selection_mode(selection_single);
    subject_->select_index(2);
    subject_->select_all_visible();        // mode 2 only
    subject_->set_selected_rows({1}, 1);   // mode 2 only
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{2}));
    // An invalid index is not ignored: it clears the selection that was there. The two calls
    // above, which do not fit the mode, leave row 2 selected instead.
    subject_->select_index(99);            // out of range: nothing selected, no current row
    EXPECT_TRUE(subject_->get_selected_indexes().empty());
    EXPECT_EQ(subject_->get_current_index(), -1);

    subject_->set_selection_mode(selection_multiple);
    subject_->set_selected_rows({3, 1, 3, 42, 1}, 1);  // duplicates and non-rows skipped
    // The indexes keep the order in which they were given, with the first occurrence of a
    // duplicate counting: 3, 1, 3, 42, 1 becomes 3, 1. Code that needs row order has to sort them.
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{3, 1}));
    EXPECT_EQ(subject_->get_current_index(), 1);
    expect_consistent(*subject_);
    // Back to single: only the current row stays selected; with no current row none does.
    subject_->set_selection_mode(selection_single);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{1}));
    subject_->set_selection_mode(selection_multiple);
    subject_->set_selected_rows({2, 4}, -1);
    subject_->select_index(-1);
    subject_->set_selection_mode(selection_single);
    EXPECT_TRUE(subject_->get_selected_indexes().empty());

    // A subtree: with the item, or from the row after it.
    subject_->set_selection_mode(selection_multiple);
    // The flag says whether the item itself is included: with it rows 0 to 3, without it rows 1 to
    // 3. B at row 4 ends the run, being no deeper than A.
    subject_->select_after_item(subject_->get_list_item(0), true);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{0, 1, 2, 3}));
    subject_->select_after_item(subject_->get_list_item(0), false);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{1, 2, 3}));
    expect_consistent(*subject_);

    // The event of a selection without a current row still lists the rows.
    ui().process_events();
    events_.clear();
    // Sends no event of its own: exactly one event is expected below, the one sent explicitly.
    subject_->set_selected_rows({1, 2, 3}, 6);  // a current row not among them: none
    subject_->send_selection_event(event_kind::selection_changed);
    ui().process_events();
    ASSERT_EQ(events_.size(), 1u);
    const event& sent = events_[0];
    EXPECT_EQ(sent.i_value, -1);
    EXPECT_EQ(sent.caller_id, -1);
    EXPECT_EQ(sent.s_value, "");
    // The lists run in parallel, row index to custom id (1 to 101, 2 to 102, 3 to 103), and the
    // labels are joined with a bar in the same order. The single-row fields, which follow the
    // current row, hold -1 and an empty string.
    EXPECT_EQ(sent.l_value, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(sent.l_value_ids, (std::vector<int>{101, 102, 103}));
    EXPECT_EQ(sent.s_data, "A1|A1a|A2");
}

// Sends four events from one item and expects three at the application. The list must put its own
// type, id and string id in place of the item's, and add the row index and custom id, so that a
// receiver can tell which row was meant.
TEST_F(list_test, a_rows_label_side_area_and_drop_events_reach_the_application_as_the_lists_with_the_row) {
    fill(*subject_, tree());
    list_item& entry = *subject_->get_list_item(3);
    entry.set_accepted_drag_names({"clip"});
    drag_data clip;
    clip.type_name = "clip";
    clip.id = 7;
    ui().process_events();
    events_.clear();
    entry.set_label("Renamed");
    entry.send_label_event();
    // Built as an event of the item, with the row index as its id; the loop below checks that type
    // and id arrive as the list's while the row is still given by i_value.
    event pressed(type_id::list_item, entry.get_row_index());
    pressed.event_type = event_kind::action;
    entry.send_event(std::move(pressed));
    entry.drop(clip, {3, 4});
    entry.send_value_event();  // the list reports selections itself
    ui().process_events();
    // The value event is missing from this list on purpose: relayed as well, it would make four
    // events and fail the size check.
    const std::vector<int> relayed = {event_kind::text_changed, event_kind::action, event_kind::drop};
    ASSERT_EQ(events_.size(), relayed.size());
    for (size_t n = 0; n < relayed.size(); ++n) {
        const event& e = events_[n];
        EXPECT_EQ(e.event_type, relayed[n]);
        EXPECT_EQ(e.type, type_id::list) << n;
        EXPECT_EQ(e.id, list_id) << n;
        EXPECT_EQ(e.string_id, "playlist") << n;
        EXPECT_EQ(e.i_value, 3) << n;
        EXPECT_EQ(e.caller_id, 103) << n;
    }
    EXPECT_EQ(events_[0].s_value, "Renamed");
}

// Room is measured through the shortened caption: the less width is left, the fewer characters
// get_display_label() returns. The caption must be too long from the start, or taking some width
// away would change nothing.
TEST_F(list_test, a_rows_icon_and_skin_icon_take_room_from_its_caption) {
    metrics_->set_skin_image_size(101, 1, {12, 12});
    fill(*subject_, {{"A caption far too long for one row of the list"}});
    list_item& entry = *subject_->get_list_item(0);
    const size_t bare = entry.get_display_label().size();
    static int storage;
    // Only the address matters, so the pointer leads to a plain int and not to a texture. The
    // empty deleter is needed because nothing was allocated that could be deleted.
    const std::shared_ptr<gl::texture> picture(reinterpret_cast<gl::texture*>(&storage), [](gl::texture*) {});
    // Ratios are limited to 0 to 1: 1.7 is kept as 1.0, and -0.5 at the end as 0.0.
    entry.set_icon(picture, 1.7);
    EXPECT_EQ(entry.get_icon(), picture);
    EXPECT_EQ(entry.get_icon_ratio(), 1.0);
    const size_t with_icon = entry.get_display_label().size();
    EXPECT_LT(with_icon, bare);
    entry.set_skin_icon(1, 101);
    EXPECT_TRUE(entry.has_skin_icon());
    EXPECT_LT(entry.get_display_label().size(), with_icon);
    // A first argument of 0 removes the skin icon, and the caption must get back exactly the
    // length it had with the other icon alone.
    entry.set_skin_icon(0, 101);
    EXPECT_FALSE(entry.has_skin_icon());
    EXPECT_EQ(entry.get_display_label().size(), with_icon);
    entry.set_icon(nullptr, -0.5);
    EXPECT_EQ(entry.get_icon_ratio(), 0.0);
    EXPECT_EQ(entry.get_display_label().size(), bare);
}

TEST_F(list_test, extra_texts_sit_in_a_box_of_labels_and_the_items_colours_stop_at_the_box_and_the_row) {
    const rgba first{0.5, 0.1, 0.1, 1.0};
    const rgba second{0.1, 0.5, 0.1, 1.0};
    auto* entry = new list_item("Clip", 100);
    // Texts and colours are set while the item is not yet in a list, so the checks cover what the
    // list does with them when it takes the row in.
    entry->set_extra_texts({"00:10", "HD"});
    entry->set_colors(first, second);
    subject_->append_list_item(entry);
    const std::vector<item*> parts = entry->get_parent()->get_items();
    // The row holds three parts, the box of texts being the last. The cast yields null if that
    // part is no container, which the assertion catches before the box is used.
    ASSERT_EQ(parts.size(), 3u);
    auto* box = dynamic_cast<container*>(parts[2]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_position(), (vec2i{subject_->get_extra_texts_x(), 0}));
    const std::vector<item*> texts = box->get_items();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->get_label(), "00:10");
    // The labels in the box are numbered from 1, in the order of the texts.
    EXPECT_EQ(texts[0]->get_id(), 1);
    EXPECT_EQ(texts[1]->get_label(), "HD");
    EXPECT_EQ(texts[1]->get_id(), 2);
    // Both casts are needed: the box and the row have different pointer types, and a braced list
    // in a range-for must have one element type.
    for (const item* holder : {static_cast<const item*>(box), static_cast<const item*>(entry->get_parent())}) {
        EXPECT_EQ(holder->get_color(), first);
        EXPECT_EQ(holder->get_second_color(), second);
        EXPECT_FALSE(holder->has_automatic_colors());
    }
    // The colours stop at the box and the row: their parts keep the toolkit's.
    for (const item* part : {texts[0], texts[1], parts[0]}) {
        EXPECT_TRUE(part->has_automatic_colors());
        EXPECT_EQ(part->get_color(), (rgba{1.0, 1.0, 1.0, 1.0}));
    }
}

TEST_F(list_test, selecting_by_custom_id_takes_the_first_such_row_or_none) {
    fill(*subject_, {{"A"}, {"B"}, {"C"}});
    subject_->select_custom_id(101);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{1}));
    EXPECT_EQ(subject_->get_current_index(), 1);
    // An id that no row has clears the earlier selection and the current row, like an index out of
    // range.
    subject_->select_custom_id(55);
    EXPECT_TRUE(subject_->get_selected_indexes().empty());
    EXPECT_EQ(subject_->get_current_index(), -1);
    expect_consistent(*subject_);
}

TEST_F(list_test, the_pointer_selects_by_mode_and_modifiers) {
    fill(*subject_, tree());
    expand_all(*subject_);
    ui().process_events();
    events_.clear();

    subject_->set_selection_mode(selection_none);
    click(row_point(1));
    EXPECT_TRUE(subject_->get_selected_indexes().empty());

    subject_->set_selection_mode(selection_single);
    click(row_point(1));
    hold(true, false);
    click(row_point(3));  // Ctrl means nothing in single mode
    hold(false, false);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{3}));
    // Also shows that the click in mode none sent nothing: events_ was cleared before it, and
    // exactly the two clicks in single mode are counted.
    EXPECT_EQ(kinds(), (std::vector<int>{event_kind::selection_changed, event_kind::selection_changed}));
    EXPECT_EQ(events_[1].s_value, "A2");
    EXPECT_EQ(events_[1].caller_id, 103);

    subject_->set_selection_mode(selection_multiple);
    click(row_point(1));
    hold(false, true);
    click(row_point(4));  // a range from the anchor; the anchor stays
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{1, 2, 3, 4}));
    // The click with Shift moves the current row to 4 but leaves the anchor at 1, so another range
    // would again start from row 1.
    EXPECT_EQ(subject_->get_anchor_index(), 1);
    EXPECT_EQ(subject_->get_current_index(), 4);
    hold(true, false);
    // Row 2 is in the range and gets deselected, row 6 is not and gets selected: {1, 2, 3, 4}
    // becomes {1, 3, 4, 6}.
    click(row_point(2));  // Ctrl flips one row
    click(row_point(6));
    hold(false, false);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{1, 3, 4, 6}));
    click(row_point(4), mouse_button_middle);  // the middle button takes a subtree
    // Row 4 is B, whose subtree ends with B1 at row 5; the earlier selection is replaced, not
    // extended.
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{4, 5}));
    expect_consistent(*subject_);

    events_.clear();
    const vec2i at = row_point(5);
    ui().on_mouse(at.x, at.y, mouse_button_left, mouse_double_click);
    ui().on_mouse(at.x, at.y, mouse_button_left, mouse_release);
    ASSERT_FALSE(kinds().empty());
    EXPECT_EQ(events_[0].event_type, event_kind::double_click);
}

// A press alone cannot tell a click from the start of a drag. Reducing the selection to the
// pressed row at once would lose the other rows to be dragged, so with {2, 5} selected a press on
// 5 changes nothing; the release then leaves {5}, unless a drag began in between.
TEST_F(list_test, a_press_on_a_selected_draggable_row_waits_for_the_release_or_drags_the_selection) {
    fill(*subject_, tree());
    expand_all(*subject_);
    subject_->set_selection_mode(selection_multiple);
    subject_->set_items_draggable(true);
    subject_->set_selected_rows({2, 5}, 5);
    const vec2i at = row_point(5);
    ui().on_mouse(at.x, at.y, mouse_button_left, mouse_press);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{2, 5}));
    ui().on_mouse(at.x, at.y, mouse_button_left, mouse_release);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{5}));

    subject_->set_selected_rows({2, 5}, 5);
    ui().on_mouse(at.x, at.y, mouse_button_left, mouse_press);
    ui().on_mouse(at.x, at.y + 2, mouse_button_left, mouse_drag_move);
    EXPECT_FALSE(ui().is_drag_active());  // 2 pixels are not yet a drag
    // Distances count from the press: 2 pixels were too few, 3 are enough.
    ui().on_mouse(at.x, at.y + 3, mouse_button_left, mouse_drag_move);
    ASSERT_TRUE(ui().is_drag_active());
    const drag_data& drag = ui().get_drag_data();
    EXPECT_EQ(drag.source, subject_);
    EXPECT_EQ(drag.type_id, list_id);
    EXPECT_EQ(drag.type_name, "playlist");
    // The pressed row, which is also the current one, gives the drag its id (B1's custom id) and
    // its name (the item's string id, not the label), while indexes and ids cover the whole
    // selection in parallel.
    EXPECT_EQ(drag.id, 105);
    EXPECT_EQ(drag.name, "row_B1");
    EXPECT_EQ(drag.indexes, (std::vector<int>{2, 5}));
    EXPECT_EQ(drag.ids, (std::vector<int>{102, 105}));
    EXPECT_EQ(drag.icon_skin_type, 66);
    ui().on_mouse(at.x, at.y + 3, mouse_button_left, mouse_release);
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{2, 5}));  // a drag keeps the selection

    // No draggable row selected: no drag.
    subject_->get_list_item(4)->set_draggable(false);
    subject_->set_selected_rows({4}, 4);
    const vec2i other = row_point(4);
    ui().on_mouse(other.x, other.y, mouse_button_left, mouse_press);
    ui().on_mouse(other.x, other.y + 5, mouse_button_left, mouse_drag_move);
    EXPECT_FALSE(ui().is_drag_active());
    ui().on_mouse(other.x, other.y + 5, mouse_button_left, mouse_release);
}

TEST_F(list_test, up_and_down_walk_the_visible_rows_and_ctrl_a_selects_them) {
    fill(*subject_, tree());
    subject_->expand_item(0, false);  // visible: A A1 A2 B C; A1a hidden under A1
    subject_->select_index(1);
    ASSERT_TRUE(key(platform::vk_down));
    EXPECT_EQ(subject_->get_current_index(), 3);  // A1a skipped
    // The keyboard focus goes along to the item of the new current row.
    EXPECT_EQ(ui().get_focused_item(), subject_->get_list_item(3));
    // From no valid row the walk starts at row 0: Up leaves the rows, handled all the same.
    subject_->select_index(-1);
    EXPECT_TRUE(key(platform::vk_up));
    EXPECT_EQ(subject_->get_current_index(), -1);
    EXPECT_TRUE(key(platform::vk_down));
    // With no current row the walk counts from row 0, so Down lands on 1 and not on 0.
    EXPECT_EQ(subject_->get_current_index(), 1);
    EXPECT_FALSE(key(platform::vk_left));

    subject_->set_selection_mode(selection_multiple);
    metrics_->set_modifier_keys({true, false, false});
    // 0x41 is the virtual key code of the letter A.
    EXPECT_TRUE(key(0x41));
    metrics_->set_modifier_keys({});
    // Row 1 was selected already and keeps its first place; the other visible rows follow in row
    // order. Rows 2 and 5 are under folded parents and are left out.
    EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{1, 0, 3, 4, 6}));
}

// Drops of the list's own rows.
class list_drop_move_test : public list_test {
protected:
    // The base class has to run first, as it makes the list. The events of the unfolding are
    // delivered and dropped at the end, so each test here starts with an empty events_.
    void SetUp() override {
        list_test::SetUp();
        fill(*subject_, tree());
        expand_all(*subject_);
        subject_->set_selection_mode(selection_multiple);
        subject_->set_items_draggable(true);
        subject_->set_allow_internal_drops(true);
        subject_->set_drop_on_items(true);
        ui().process_events();
        events_.clear();
    }
    // Being its own source is what makes the drag internal. The indexes stay empty: the rows to
    // move are those selected in the list, so the tests set the selection before they drop.
    drag_data own() const {
        drag_data drag;
        drag.source = subject_;
        drag.type_id = list_id;
        return drag;
    }
    // A list-local point at a row's top plus `dy`.
    vec2i local(int row, int dy) const { return {40, subject_->get_list_item(row)->get_parent()->get_position().y + dy}; }
};

// The bar goes before the first row whose middle the pointer has not passed. If that row is
// shallower than the one above, the place is given as after the upper row instead, which keeps the
// dropped rows at the depth of the subtree just ended. For local(3, 12) y is 60, past A2's middle
// at 56; B is next but shallower, hence after row 3.
TEST_F(list_drop_move_test, the_drop_place_follows_the_middles_of_the_visible_rows_and_the_ends_of_subtrees) {
    struct place_case {
        int row;
        int dy;
        // The row and whether the place is after it: {2, true} and {3, false} lie between the same
        // two rows but stand for different depths.
        drop_position expected;
    };
    const place_case cases[] = {
        {0, 8, {0, false}},    // not past the middle of the first row
        {0, 9, {1, false}},
        {1, 12, {2, false}},
        {2, 12, {2, true}},    // lower half of A1a, the end of A1's subtree: after A1a
        {3, 12, {3, true}},    // lower half of A2 before the shallower B
        {5, 4, {5, false}},
        {6, 8, {6, true}},     // the middle of the last row
        {6, 200, {6, true}},   // past the end
    };
    for (const place_case& c : cases) {
        // Names the failing case in the output, as the comparison alone would not show which point
        // was tried.
        SCOPED_TRACE(testing::Message() << c.row << " + " << c.dy);
        EXPECT_EQ(subject_->get_drop_index(local(c.row, c.dy)), c.expected);
    }
}

// Checks the resulting tree as well as the selection, which must follow the items and not the row
// numbers. In the second case A1 and A1a are both selected; A1a already travels with A1 and must
// not move again, and both lose one level, as C, their target, has depth 0 where A1 had 1.
TEST_F(list_drop_move_test, moves_carry_whole_subtrees_and_keep_the_selected_items) {
    struct move_case {
        const char* name;
        std::vector<int> selected;
        int current;
        int target;
        bool after;
        bool inside;
        std::vector<std::string> shape;
        std::vector<int> selected_after;
    };
    const move_case cases[] = {
        {"a parent with its subtree before C", {0}, 0, 6, false, false,
         {"B:0", "B1:1", "A:0", "A1:1", "A1a:2", "A2:1", "C:0"}, {2}},
        {"parent and child selected: the child moves once", {1, 2}, 2, 6, false, false,
         {"A:0", "A2:1", "B:0", "B1:1", "A1:0", "A1a:1", "C:0"}, {4, 5}},
        {"inside a target: its first children", {6}, 6, 4, true, true,
         {"A:0", "A1:1", "A1a:2", "A2:1", "B:0", "C:1", "B1:1"}, {5}},
        {"after a target: past its last descendant, at its depth", {6}, 6, 0, true, false,
         {"A:0", "A1:1", "A1a:2", "A2:1", "C:0", "B:0", "B1:1"}, {4}},
        {"a child after its own parent: still past the parent's subtree", {1}, 1, 0, true, false,
         {"A:0", "A2:1", "A1:0", "A1a:1", "B:0", "B1:1", "C:0"}, {2}},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from the same tree. The refilled rows are folded, so the moves
        // are also tested with hidden rows in the subtrees.
        subject_->clear();
        fill(*subject_, tree());
        subject_->set_selected_rows(c.selected, c.current);
        subject_->move_items(c.target, c.after, c.inside);
        EXPECT_EQ(shape(*subject_), c.shape);
        // Sorted in a copy, as the list keeps its indexes in order of selection.
        std::vector<int> selected = subject_->get_selected_indexes();
        std::ranges::sort(selected);
        EXPECT_EQ(selected, c.selected_after);
        EXPECT_EQ(subject_->get_anchor_index(), -1);
        // The custom id identifies the item after its row number has changed: in the first case A
        // is current at row 0 before and at row 2 after, with id 100 both times.
        EXPECT_EQ(subject_->get_list_item(subject_->get_current_index())->get_custom_id(), 100 + c.current);
        expect_consistent(*subject_);
    }
    // A target that is no row changes nothing.
    const std::vector<std::string> before = shape(*subject_);
    subject_->move_items(42, false, false);
    EXPECT_EQ(shape(*subject_), before);
}

TEST_F(list_drop_move_test, rows_never_drop_into_their_own_subtree) {
    subject_->set_selected_rows({0}, 0);
    // y is 36, past A1's middle at 24 but not past A1a's at 40, so the place is before row 2,
    // between rows that move along with A.
    EXPECT_FALSE(subject_->accept_drop(own(), local(2, 4)));  // between rows inside A's subtree
    EXPECT_TRUE(subject_->accept_drop(own(), local(5, 4)));
    // With Ctrl the pointer means the row it is on, not a place between rows, so now the row
    // itself has to lie outside the dragged subtree.
    metrics_->set_modifier_keys({true, false, false});
    EXPECT_FALSE(subject_->accept_drop(own(), local(0, 8)));  // onto itself
    EXPECT_FALSE(subject_->accept_drop(own(), local(1, 8)));  // onto a descendant
    EXPECT_EQ(subject_->get_row_at(local(5, 8)), 5);
    EXPECT_TRUE(subject_->accept_drop(own(), local(5, 8)));
    // Dropped without heeding accept_drop(): drop() must refuse by itself, leaving the tree as it
    // was and sending no move event.
    subject_->drop(own(), local(1, 8));
    metrics_->set_modifier_keys({});
    EXPECT_EQ(shape(*subject_)[0], "A:0");
    EXPECT_TRUE(kinds().empty());
}

TEST_F(list_drop_move_test, scripted_drags_replay_from_their_events) {
    // Two drags: A onto B with Ctrl (A becomes B's child), then B1 to the top.
    subject_->set_selected_rows({0}, 0);
    metrics_->set_modifier_keys({true, false, false});
    subject_->drag_enter(own(), local(4, 8));
    EXPECT_TRUE(subject_->is_drag_over());
    subject_->drop(own(), local(4, 8));
    metrics_->set_modifier_keys({});
    // A becomes B's first child, before B1, and its whole subtree goes one level deeper: A1a from
    // depth 2 to 3.
    EXPECT_EQ(shape(*subject_), (std::vector<std::string>{"B:0", "A:1", "A1:2", "A1a:3", "A2:2", "B1:1", "C:0"}));
    EXPECT_FALSE(subject_->is_drag_over());
    subject_->set_selected_rows({5}, 5);
    // y is 2, above the middle of row 0, so B1 goes before the first row and takes depth 0.
    subject_->drop(own(), local(0, 2));
    const std::vector<std::string> final_shape = shape(*subject_);
    EXPECT_EQ(final_shape, (std::vector<std::string>{"B1:0", "B:0", "A:1", "A1:2", "A1a:3", "A2:2", "C:0"}));

    std::vector<event> moves;
    ui().process_events();
    for (const event& e : events_)
        if (e.event_type == event_kind::rows_moved) moves.push_back(e);
    ASSERT_EQ(moves.size(), 2u);
    // Sent before the move: the selection as it was and the target.
    EXPECT_EQ(moves[0].l_value, (std::vector<int>{0}));
    EXPECT_EQ(moves[0].a_data, 4.0);
    EXPECT_EQ(moves[0].b_data, 104.0);
    EXPECT_EQ(moves[0].c_data, 1.0);
    EXPECT_EQ(moves[0].d_data, 1.0);
    EXPECT_EQ(moves[1].s_data, "B1");
    EXPECT_EQ(moves[1].a_data, 0.0);
    EXPECT_EQ(moves[1].c_data, 0.0);

    // Replayed on a list as it was before, in order: the same tree, the same selection.
    list* replayed = make_list();
    fill(*replayed, tree());
    replayed->set_selection_mode(selection_multiple);
    // The order is essential: the second event's target, row 0, is B only after the first move; on
    // the original tree it would be A.
    for (const event& e : moves) replayed->process_event(e);
    EXPECT_EQ(shape(*replayed), final_shape);
    EXPECT_EQ(replayed->get_selected_indexes(), subject_->get_selected_indexes());
    // Replaying the first move's selection alone (kind 13) restores only the selection.
    event selection = moves[0];
    selection.event_type = event_kind::selection_changed;
    replayed->process_event(selection);
    // Indexes are taken as they stand: row 0 was A when the event was sent and is B1 in the
    // present tree, and the selection goes to row 0 all the same.
    EXPECT_EQ(replayed->get_selected_indexes(), (std::vector<int>{0}));
    EXPECT_EQ(shape(*replayed), final_shape);
}

TEST_F(list_drop_move_test, a_replayed_move_whose_target_is_no_row_index_is_refused_with_a_warning) {
    const std::vector<std::string> before = shape(*subject_);
    subject_->set_selected_rows({0}, 0);
    // The target travels as a double. Converting NaN or a value outside the range of int to int is
    // undefined in C++, so it has to be checked before the conversion. 2147483648.0 is 2 to the
    // power of 31, the first whole number above the largest 32-bit int.
    for (const double target : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300,
                                std::numeric_limits<double>::infinity(), 2147483648.0}) {
        // Made anew for each target, so that a warning from an earlier round cannot satisfy the
        // check.
        const kelm::test::log_capture log;
        event move(type_id::list, subject_->get_id());
        move.event_type = event_kind::rows_moved;
        // Differs from the selected row 0 on purpose: if the event's selection were applied before
        // the target is checked, the list would end with {5} instead of {0}.
        move.l_value = {5};
        move.i_value = 5;
        move.a_data = target;
        subject_->process_event(move);
        EXPECT_EQ(shape(*subject_), before) << target;
        EXPECT_EQ(subject_->get_selected_indexes(), (std::vector<int>{0})) << target;
        EXPECT_TRUE(log.contains("refused", kelm::log_level_warning)) << target;
    }
}

TEST_F(list_drop_move_test, a_drag_resting_on_a_folded_row_unfolds_it_after_half_a_second) {
    // Has to stay alive for the whole test, as the wait is measured by the time set here and not
    // by real time.
    platform::fake_clock clock(10000, 0);
    subject_->collapse_item(4, false);
    subject_->set_selected_rows({6}, 6);
    subject_->drag_enter(own(), local(4, 8));
    clock.advance_ms(400);
    subject_->drag_enter(own(), local(4, 8));
    EXPECT_TRUE(subject_->get_list_item(4)->is_folded());
    clock.advance_ms(200);
    // 600 ms have passed since the first call, enough for unfolding, but the point is one pixel
    // lower. The wait counts from this call, and the 501 ms added next are just over the limit.
    subject_->drag_enter(own(), local(4, 9));  // moved: the wait starts again
    EXPECT_TRUE(subject_->get_list_item(4)->is_folded());
    clock.advance_ms(501);
    subject_->drag_enter(own(), local(4, 9));
    EXPECT_FALSE(subject_->get_list_item(4)->is_folded());
    subject_->drag_leave();
    EXPECT_FALSE(subject_->is_drag_over());
}

TEST_F(list_drop_move_test, near_the_top_edge_the_list_scrolls_up_and_stops_at_the_end) {
    subject_->set_auto_size(false);
    // 48 pixels show three of the seven rows, which need 7 * 16 = 112. The automatic size is
    // switched off before, so that the list keeps this height and has something to scroll.
    subject_->set_size(150, 48);
    subject_->update_size();
    ASSERT_TRUE(subject_->is_v_scrolling());
    subject_->set_scroll_position(0.02);
    // Set directly, because auto_scroll_on_drag() takes no point and reads the ui's mouse
    // position. 5 pixels below the top edge is close enough to scroll.
    ui().get_mouse_info().position = {140, subject_->get_absolute_position().y + 5};
    subject_->auto_scroll_on_drag();
    // One step is 0.1 / 7, about 0.0143, so 0.02 becomes about 0.0057. The next step would end
    // near -0.0086 and has to stop at exactly 0.
    EXPECT_NEAR(subject_->get_vertical_scroll_slider()->get_value(), 0.02 - 0.1 / 7, 1e-9);
    subject_->auto_scroll_on_drag();
    EXPECT_EQ(subject_->get_vertical_scroll_slider()->get_value(), 0.0);
    ui().get_mouse_info().position = {140, subject_->get_absolute_position().y + 25};  // mid-way: still
    subject_->auto_scroll_on_drag();
    EXPECT_EQ(subject_->get_vertical_scroll_slider()->get_value(), 0.0);
}

// The drag feedback a list draws over its rows.
class list_marker_test : public velg_painter_test {};

TEST_F(list_marker_test, an_internal_drag_draws_the_insertion_bar_or_marks_the_target_row_with_ctrl) {
    ui().set_workspace_size(800, 600);
    auto* window = new widget("window", 1, true, false, false, {0, 0});
    ui().add_top_container(window);
    auto* rows = new list("list", list_id, true, false, false, {0, 0});
    window->insert_item(rows);
    rows->set_margin(0);
    rows->set_spacing(0);
    rows->set_items_size(150, row_height);
    for (const char* name : {"one", "two", "three"}) rows->append_list_item(new list_item(name, 1));
    rows->set_selection_mode(selection_multiple);
    rows->set_allow_internal_drops(true);
    rows->set_drop_on_items(true);
    rows->select_index(0);
    drag_data own;
    own.source = rows;
    // y is 28: in row 1, which covers 16 to 31, and past its middle at 24. The same point thus
    // means before row 2 without Ctrl and onto row 1 with it.
    const vec2i lower_half_of_two{40, row_height + 12};
    rows->drag_enter(own, lower_half_of_two);  // before row 2: the bar 2 pixels above it
    ASSERT_EQ(rows->get_drop_marker_position(), (vec2i{0, 2 * row_height - 2}));

    painter_->calls.clear();
    rows->draw({0, 0}, 1.0f);
    const auto& calls = painter_->calls;
    const auto marker = std::ranges::find_if(calls, [](const painter_call& call) {
        return call.name == "push_debug_group line::on_draw()";
    });
    ASSERT_NE(marker, calls.end());
    // Searched from the marker on, so that the drawing of the rows before it is not taken for the
    // bar.
    const auto bar = std::find_if(marker, calls.end(), [](const painter_call& call) {
        return call.name == "draw_vertices_v2f";
    });
    ASSERT_NE(bar, calls.end());
    std::vector<float> ys;
    // The vertices are a flat run of x and y in turn, so the y values are at the odd places. They
    // must span 30 to 32, the two pixels right above row 2.
    for (size_t n = 1; n < bar->vertices.size(); n += 2) ys.push_back(bar->vertices[n]);
    EXPECT_EQ(std::ranges::min(ys), 2 * row_height - 2);
    EXPECT_EQ(std::ranges::max(ys), 2 * row_height);

    // With Ctrl the row under the pointer is the target: marked, and no bar.
    metrics_->set_modifier_keys({true, false, false});
    // Ends the iterators found above, which point into this same vector; the bar must not be used
    // from here on.
    painter_->calls.clear();
    // No drag_enter() comes between the two drawings, so the list must remember the pointer's
    // place and look at the Ctrl key while it draws.
    rows->draw({0, 0}, 1.0f);
    metrics_->set_modifier_keys({});
    EXPECT_TRUE(rows->get_list_item(1)->is_drag_over());
    EXPECT_FALSE(rows->get_list_item(2)->is_drag_over());
    EXPECT_TRUE(std::ranges::none_of(painter_->calls, [](const painter_call& call) {
        return call.name == "push_debug_group line::on_draw()";
    }));
}

}  // namespace
}  // namespace kelm::velg::test
