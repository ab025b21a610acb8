// Drag and drop inside the toolkit's window: the drop target follows the pointer to the nearest
// accepting item, hears when the drag leaves it, takes the drop as an event, and the walks survive
// handlers that delete items under them.

#include <functional>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

// An item that logs the drop protocol's calls and may run a handler in any of them.
class watched_item : public test_item {
public:
    // The log is held by reference and belongs to the fixture, so it must outlive the item. That
    // is what lets a test read the calls of an item that has been deleted in the meantime.
    watched_item(const std::string& label, int id, std::vector<std::string>& log) : test_item(label, id), log_(log) {}

    // The handlers run last in their methods, after the base class has done its part. A handler
    // that deletes items therefore meets a toolkit that has already handled the call. An empty
    // handler is skipped.
    std::function<void()> on_accept;
    std::function<void()> on_leave;
    std::function<void()> on_drop;

    bool accept_drop(const drag_data& drag, vec2i point) override {
        log_.push_back(get_label() + " accept");
        const bool accepted = test_item::accept_drop(drag, point);
        if (on_accept) on_accept();  // may delete this item: nothing of it is read afterwards
        return accepted;
    }
    // Enter is not limited to the first contact: it is logged again for further moves over the
    // same target, which the order test below counts on.
    void drag_enter(const drag_data& drag, vec2i point) override {
        log_.push_back(get_label() + " enter");
        test_item::drag_enter(drag, point);
    }
    void drag_leave() override {
        log_.push_back(get_label() + " leave");
        test_item::drag_leave();
        if (on_leave) on_leave();
    }
    void drop(const drag_data& drag, vec2i point) override {
        log_.push_back(get_label() + " drop");
        test_item::drop(drag, point);
        // The base class has already raised the drop event here, so the event survives even when
        // the handler deletes the item and its window.
        if (on_drop) on_drop();
    }

private:
    std::vector<std::string>& log_;
};

// Places a 300 x 200 window at (100, 100) in an 800 x 600 workspace. Pointer positions in the
// tests are workspace coordinates and item positions count from their container, so an item at
// (10, 10) in the window is hit from (110, 110) on.
class drag_and_drop_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_workspace_size(800, 600);
        ui().set_event_callback([this](event& e) { events_.push_back(e); });
        window_ = add_window("window", 1, {100, 100});
    }

    widget* add_window(const std::string& label, int id, vec2i at) {
        auto* window = new widget(label, id, true, false, false, {0, 0});
        ui().add_top_container(window);
        window->set_size(300, 200);
        window->set_position(at.x, at.y);
        return window;
    }
    // An item placed by hand in the container, 50 x 20.
    template <typename kind = watched_item>
    kind* add_target(container* parent, const std::string& label, int id, vec2i at) {
        // The log is passed to the constructor, so a kind other than watched_item must accept the
        // same three arguments.
        auto* target = new kind(label, id, log_);
        parent->insert_item(target);
        target->set_position(at.x, at.y);
        target->set_size(50, 20);
        return target;
    }
    // The type id and type name vary because they decide acceptance. The rest is fixed and
    // distinctive, so a test can recognise each part again in the event. The source stays unset
    // here; a test that moves a container's own rows has to fill it in.
    static drag_data payload(int type_id, const std::string& type_name) {
        drag_data drag;
        drag.type_id = type_id;
        drag.type_name = type_name;
        drag.id = 77;
        drag.name = "Clip A|Clip B";
        drag.indexes = {1, 4};
        drag.ids = {7, 9};
        return drag;
    }
    // Stands in for the mouse: track_drag takes no arguments and works from the shared mouse
    // state, so position and action must be written before it is called.
    void pointer(vec2i at, int action) {
        mouse_info& mouse = ui().get_mouse_info();
        mouse.position = at;
        mouse.action = action;
        EXPECT_FALSE(ui().track_drag());
    }
    void move_to(vec2i at) { pointer(at, mouse_drag_move); }
    void release_at(vec2i at) {
        pointer(at, mouse_release);
        // The drop event is queued during the release and reaches events_ when it is processed.
        // Without this call the checks after a release would find nothing.
        ui().process_events();
    }

    widget* window_ = nullptr;
    std::vector<std::string> log_;
    std::vector<event> events_;
};

TEST_F(drag_and_drop_test, a_payload_is_taken_by_type_or_by_name_and_refused_otherwise) {
    // The expected outcome is split in two because the parts can disagree: accepted is what the ui
    // reports about the drop, becomes_target says whether the item really takes the drag.
    struct drop_case {
        const char* name;
        bool accept_flag;
        bool enabled;
        int payload_type;
        const char* payload_name;
        bool becomes_target;
        bool accepted;
        int event_type;  // -1: no event
    };
    // The target takes type 3 and the name "rows". Type 99 with "rows" passes by name alone, and
    // 99 with "clips" matches nothing. With the drop flag off, a payload matching both ways is
    // still refused. The disabled item is the odd one: the drop counts as accepted, but the item
    // never becomes the target and no event follows.
    const drop_case cases[] = {
        {"by type id", true, true, 3, "", true, true, 0},
        {"by type name", true, true, 99, "rows", true, true, type_id::button},
        {"neither", true, true, 99, "clips", false, false, -1},
        {"drops off", false, true, 3, "rows", false, false, -1},
        {"disabled", true, false, 3, "", false, true, -1},
    };
    for (const drop_case& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        // The window's corner is at (100, 100), so the target starts at (140, 160) and is 50 x 20
        // in size. The pointer at (145, 167) gives 145 - 140 = 5 and 167 - 160 = 7, the point the
        // event must carry.
        auto* target = add_target(window_, "target", 5, {40, 60});
        target->set_drop_acceptance(c.accept_flag, {3}, {"rows"});
        target->set_enabled(c.enabled);

        ASSERT_TRUE(ui().begin_drag(payload(c.payload_type, c.payload_name)));
        move_to({145, 167});  // (5, 7) inside the target
        // Target, acceptance and highlight are read before the release, because ending the drag
        // clears all three.
        EXPECT_EQ(ui().get_drop_target(), c.becomes_target ? target : nullptr);
        EXPECT_EQ(ui().is_drop_accepted(), c.accepted);
        EXPECT_EQ(target->is_drag_over(), c.becomes_target);
        release_at({145, 167});
        EXPECT_FALSE(ui().is_drag_active());
        EXPECT_FALSE(ui().is_drop_accepted());
        EXPECT_EQ(ui().get_drop_target(), nullptr);
        EXPECT_FALSE(target->is_drag_over());

        // An assertion and not an expectation, since the lines below index the first event.
        ASSERT_EQ(events_.size(), c.event_type < 0 ? 0u : 1u);
        if (c.event_type >= 0) {
            const event& dropped = events_[0];
            EXPECT_EQ(dropped.event_type, event_kind::drop);
            EXPECT_EQ(dropped.type, c.event_type);
            EXPECT_EQ(dropped.id, 5);
            // The event's id names the item dropped on, and the caller fields name what was
            // dragged: the payload's id and name.
            EXPECT_EQ(dropped.caller_id, 77);
            EXPECT_EQ(dropped.caller_string_id, "Clip A|Clip B");
            // The payload's own type is reported, also when the match came from the name: the
            // second case carries 99 here.
            EXPECT_EQ(dropped.i_value, c.payload_type);
            EXPECT_EQ(dropped.s_value, c.payload_name);
            EXPECT_EQ(dropped.a_data, 5.0);
            EXPECT_EQ(dropped.b_data, 7.0);
            EXPECT_EQ(dropped.l_value, (std::vector<int>{1, 4}));
            EXPECT_EQ(dropped.l_value_ids, (std::vector<int>{7, 9}));
            EXPECT_EQ(target->get_drop_point(), (vec2i{5, 7}));
        }
        // Each case adds a target with the same id at the same place, so the old one has to go
        // before the next case starts.
        window_->remove_item(target, true);
    }
}

TEST_F(drag_and_drop_test, a_second_drag_is_refused_and_the_last_payload_stays_after_the_drag) {
    ASSERT_TRUE(ui().begin_drag(payload(3, "rows")));
    // The refused call must leave the running drag untouched, so the payload read back is still
    // type 3 with "rows" and not the newer one.
    EXPECT_FALSE(ui().begin_drag(payload(4, "clips")));
    EXPECT_EQ(ui().get_drag_data().type_id, 3);
    EXPECT_EQ(ui().get_drag_data().type_name, "rows");
    // Presses and double-clicks do nothing while a drag runs; only the release ends it.
    pointer({10, 10}, mouse_press);
    pointer({10, 10}, mouse_double_click);
    EXPECT_TRUE(ui().is_drag_active());
    release_at({10, 10});  // over nothing: no event
    EXPECT_FALSE(ui().is_drag_active());
    EXPECT_TRUE(events_.empty());
    // Ending the drag clears the target but not the payload. It remains readable until the next
    // accepted begin_drag replaces it.
    EXPECT_EQ(ui().get_drag_data().ids, (std::vector<int>{7, 9}));
    EXPECT_TRUE(ui().begin_drag(payload(4, "clips")));
    EXPECT_EQ(ui().get_drag_data().type_id, 4);
}

TEST_F(drag_and_drop_test, a_drop_on_an_item_that_accepts_nothing_goes_to_its_nearest_accepting_ancestor) {
    auto* panel = new widget("panel", 2, true, false, false, {0, 0});
    window_->insert_item(panel);
    panel->set_position(20, 30);
    panel->set_size(200, 100);
    // The panel accepts type 3, while the item inside is given no acceptance at all. The walk
    // therefore starts at the item and has to climb one level.
    panel->set_accept_drop(true);
    panel->set_accepted_drag_types({3});
    auto* inside = add_target(panel, "inside", 5, {10, 10});

    ASSERT_TRUE(ui().begin_drag(payload(3, "")));
    move_to({135, 145});  // (15, 15) in the panel, (5, 5) in the item
    // The item is asked once and refuses, so it gets no enter. The panel's calls are missing from
    // the log because it is a plain widget that writes none.
    EXPECT_EQ(log_, (std::vector<std::string>{"inside accept"}));
    EXPECT_EQ(ui().get_drop_target(), panel);
    EXPECT_FALSE(inside->is_drag_over());
    release_at({135, 145});
    ASSERT_EQ(events_.size(), 1u);
    // The event belongs to the panel, and its point is recounted from the panel's corner: (135,
    // 145) less (120, 130) is (15, 15), not the (5, 5) of the item beneath.
    EXPECT_EQ(events_[0].id, 2);
    EXPECT_EQ(events_[0].a_data, 15.0);
    EXPECT_EQ(events_[0].b_data, 15.0);
}

TEST_F(drag_and_drop_test, the_first_target_hears_the_leave_before_the_second_hears_the_enter) {
    // A covers x from 110 and B from 200, both 50 wide, so the four moves below give two over A
    // and two over B.
    for (auto* target : {add_target(window_, "A", 5, {10, 10}), add_target(window_, "B", 6, {100, 10})}) {
        target->set_accept_drop(true);
        target->set_accepted_drag_types({3});
    }
    ASSERT_TRUE(ui().begin_drag(payload(3, "")));
    move_to({115, 115});
    move_to({116, 115});
    move_to({205, 115});
    move_to({206, 116});
    // A move asks for acceptance and then enters, even when the target is unchanged. On the change
    // from A to B the new item is asked first, then the old one hears the leave, and the new one
    // is entered last.
    EXPECT_EQ(log_, (std::vector<std::string>{"A accept", "A enter", "A accept", "A enter", "B accept", "A leave",
                                              "B enter", "B accept", "B enter"}));
    // A key during the drag shows the target the payload again at the pointer.
    log_.clear();
    // The refresh enters the current target again without asking it for acceptance a second time.
    ui().refresh_drop_target();
    EXPECT_EQ(log_, (std::vector<std::string>{"B enter"}));
}

TEST_F(drag_and_drop_test, handlers_that_delete_items_under_the_walks_end_nothing_but_their_victims) {
    // The target's drop deletes its whole window.
    auto* target = add_target(window_, "target", 5, {10, 10});
    target->set_accept_drop(true);
    target->set_accepted_drag_types({3});
    // After this handler runs, window_ points to a deleted window. The rest of the test must work
    // with the new window below and leave the member alone.
    target->on_drop = [this] { ui().remove_top_container(window_, true); };
    ASSERT_TRUE(ui().begin_drag(payload(3, "")));
    move_to({115, 115});
    release_at({115, 115});
    EXPECT_FALSE(ui().is_drag_active());
    EXPECT_EQ(ui().get_drop_target(), nullptr);
    EXPECT_TRUE(ui().get_top_containers().empty());
    ASSERT_EQ(events_.size(), 1u);  // sent before the window went

    // The asked item deletes its own container: the walk goes on to the window above it.
    widget* window = add_window("second", 2, {100, 100});
    window->set_accept_drop(true);
    window->set_accepted_drag_types({3});
    auto* panel = new widget("panel", 3, true, false, false, {0, 0});
    window->insert_item(panel);
    panel->set_position(20, 30);
    panel->set_size(200, 100);
    auto* doomed = add_target(panel, "doomed", 5, {10, 10});
    // The item itself accepts nothing, so the search has to continue upwards just after its parent
    // has been deleted. The walk cannot get to the window through the panel any more.
    doomed->on_accept = [window, panel] { window->remove_item(panel, true); };
    ASSERT_TRUE(ui().begin_drag(payload(3, "")));
    move_to({135, 145});
    EXPECT_EQ(ui().get_drop_target(), window);
    // Shows that the handler really ran: the panel went, and the item inside went with it.
    EXPECT_EQ(window->get_item_count(), 0);

    // The old target's leave deletes the new one: nothing takes the drag.
    auto* first = add_target(window, "first", 6, {10, 10});
    auto* second = add_target(window, "second", 7, {100, 10});
    for (auto* accepting : {first, second}) {
        accepting->set_accept_drop(true);
        accepting->set_accepted_drag_types({3});
    }
    // The second item has already been asked and has accepted when the first hears the leave. Its
    // deletion falls between that answer and the enter, so the accepted item must not be entered.
    first->on_leave = [window, second] { window->remove_item(second, true); };
    // No new begin_drag is needed: the drag started for the doomed item is still running, with the
    // window as its target until this move.
    move_to({115, 115});
    EXPECT_EQ(ui().get_drop_target(), first);
    move_to({205, 115});
    EXPECT_EQ(ui().get_drop_target(), nullptr);
    release_at({205, 115});
    // The count is still that of the first part. The release sends nothing, although the window
    // under the pointer accepts type 3, because no target was set.
    EXPECT_EQ(events_.size(), 1u);
}

// A flat list of three rows, 20 pixels high.
class list_drop_test : public drag_and_drop_test {
protected:
    // The list sits in the window's corner, so its coordinates are the pointer's less (100, 100).
    // With no margin, spacing or scrolling, row n covers y from 20 * n to 20 * n + 19, and the
    // rows end at 60 in a list 150 high.
    void SetUp() override {
        drag_and_drop_test::SetUp();
        list_ = new list("list", 20, true, false, false, {0, 0});
        list_->set_str_id("playlist");
        window_->insert_item(list_);
        list_->set_position(0, 0);
        list_->set_size(200, 150);
        list_->set_scroll_policy(scroll_never, scroll_never);
        list_->set_accept_drop(true);
        list_->set_accepted_drag_names({"clips"});
        list_->set_margin(0);
        list_->set_spacing(0);
        list_->set_items_size(200, 20);
        for (int n = 0; n < 3; ++n) {
            auto* entry = new list_item("row " + std::to_string(n), 40 + n);
            list_->append_list_item(entry);
            // Keeps the order of creation, so a test can state the order after a move in terms of
            // the original rows.
            rows_.push_back(entry);
        }
    }

    list* list_ = nullptr;
    std::vector<list_item*> rows_;
};

TEST_F(list_drop_test, a_drop_from_elsewhere_lands_on_the_row_under_the_pointer_and_not_between_rows) {
    ASSERT_TRUE(ui().begin_drag(payload(3, "clips")));
    // Here y is 125 - 100 = 25, and 25 / 20 gives row 1.
    move_to({130, 125});  // row 1 at (30, 25) in the list
    EXPECT_EQ(ui().get_drop_target(), list_);
    EXPECT_TRUE(list_->is_drag_over());
    EXPECT_EQ(std::vector<bool>({rows_[0]->is_drag_over(), rows_[1]->is_drag_over(), rows_[2]->is_drag_over()}),
              (std::vector<bool>{false, true, false}));
    release_at({130, 125});
    ASSERT_EQ(events_.size(), 1u);
    const event& dropped = events_[0];
    EXPECT_EQ(dropped.id, 20);
    EXPECT_EQ(dropped.string_id, "playlist");
    EXPECT_EQ(dropped.type, 0);
    EXPECT_EQ(dropped.s_data, "row 1");
    // The row is reported by label in s_data and by index in c_data, while the event's id and
    // string id remain those of the list.
    EXPECT_EQ(dropped.c_data, 1.0);
    EXPECT_EQ(dropped.s_value, "clips");
    EXPECT_EQ(dropped.l_value_ids, (std::vector<int>{7, 9}));
    for (const list_item* row : rows_) EXPECT_FALSE(row->is_drag_over());
    EXPECT_FALSE(list_->is_drag_over());

    // Below the rows: accepted, highlighted, but nothing is sent.
    events_.clear();
    ASSERT_TRUE(ui().begin_drag(payload(3, "clips")));
    // This is y = 100 in the list: past the last row at 60 but within the height of 150, so the
    // list is hit and no row is.
    move_to({130, 200});
    EXPECT_EQ(ui().get_drop_target(), list_);
    release_at({130, 200});
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(list_->is_drag_over());
}

TEST_F(list_drop_test, the_lists_own_rows_move_inside_it_when_it_allows_internal_drops) {
    list_->set_allow_internal_drops(true);
    list_->set_selection_mode(selection_multiple);
    // The selection decides what moves. The payload's indexes are 1 and 4, yet the expected result
    // moves row 0.
    list_->set_selected_rows({0}, 0);
    drag_data own = payload(20, "");
    // The source marks the drag as the list's own. Its name does not match "clips", so acceptance
    // rests on the source together with the internal drop setting.
    own.source = list_;
    ASSERT_TRUE(ui().begin_drag(own));
    // That is y = 55 in the list. Row 2 spans 40 to 59 with its middle at 50, so the moved row
    // lands after it and ends up last.
    move_to({130, 155});  // the lower half of row 2
    EXPECT_EQ(ui().get_drop_target(), list_);
    EXPECT_TRUE(ui().is_drop_accepted());
    release_at({130, 155});
    EXPECT_EQ(list_->get_list_items(), (std::vector<list_item*>{rows_[1], rows_[2], rows_[0]}));
    // An internal move raises no drop event. The selection event carries index 2 because the
    // selected row keeps its selection at its new place.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].event_type, event_kind::rows_moved);
    EXPECT_EQ(events_[1].event_type, event_kind::selection_changed);
    EXPECT_EQ(events_[1].l_value, (std::vector<int>{2}));
    EXPECT_FALSE(list_->is_drag_over());
}

// A table whose selected rows may move: nothing in the toolkit sets that, an application does.
class movable_table : public table {
public:
    // Both settings are inherited members, reached here from a derived class so that the rest of
    // the table runs unchanged.
    movable_table() : table("table", 30) {
        rows_movable_ = true;
        selection_.set_mode(2);
    }
};

TEST_F(drag_and_drop_test, a_table_places_its_own_rows_before_the_first_row_whose_middle_is_below_the_pointer) {
    auto* subject = new movable_table;
    window_->insert_item(subject);
    subject->set_position(0, 0);
    subject->set_dimensions(3, 1);
    subject->set_column_header_height(20);
    subject->get_column_header(0)->set_width(100);
    for (int n = 0; n < 3; ++n) subject->get_row_header(n)->set_height(20);
    subject->rebuild_cells();
    // With a single column, the body holds one item for a row, so the index in this vector serves
    // as the row number.
    const std::vector<item*> rows = subject->get_body()->get_items();
    // The pointer counts from the table's corner; the rows lie in the body, below the headers.
    const auto top_of = [&](int row) {
        return rows[static_cast<size_t>(row)]->get_absolute_position().y - subject->get_absolute_position().y;
    };
    // The first case below points at y = 0 and needs room above row 0. If the headers took no
    // height, it would not lie above the rows at all.
    ASSERT_GT(top_of(0), 0);
    const int middle_of_1 = top_of(1) + 10;
    drag_data own = payload(3, "");
    own.source = subject;
    // Rows are 20 high, so a middle lies 10 below its top. A pointer exactly on the middle still
    // places before that row, and one pixel further down places before the next. Past the middle
    // of the last row the answer is 3, one more than the last index, meaning the end.
    for (const auto& [y, expected] : std::vector<std::pair<int, int>>{
             {0, 0}, {top_of(0) + 10, 0}, {top_of(0) + 11, 1}, {middle_of_1, 1}, {middle_of_1 + 1, 2},
             {top_of(2) + 11, 3}}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(subject->accept_drop(own, {5, y}));
        // accept_drop works out the row as a side effect, so the result is read right after the
        // call.
        EXPECT_EQ(subject->get_drop_row(), expected);
    }
    subject->drag_enter(own, {5, 0});
    EXPECT_TRUE(subject->is_drag_over());
    // The table's methods are called directly, without begin_drag, so the target search plays no
    // part here.
    subject->drop(own, {5, 0});
    EXPECT_FALSE(subject->is_drag_over());
    // The drop resets the row to -1, so no insertion place is left over from the finished drag.
    EXPECT_EQ(subject->get_drop_row(), -1);
    ui().process_events();
    // The rows moved (the table's own events), no drop event.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].event_type, event_kind::rows_moved);
    EXPECT_EQ(events_[1].event_type, event_kind::selection_changed);

    // Any other payload follows the item rule: refused without the drop flag.
    EXPECT_FALSE(subject->accept_drop(payload(3, ""), {5, 0}));
}

}  // namespace
}  // namespace kelm::velg::test
