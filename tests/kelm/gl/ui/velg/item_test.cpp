/*
 * Checks what an item does on its own and inside a widget: sizing, labels, limits, menus, copies,
 * drags, drawing data and destruction. The items are built after the back end is in place, because
 * text is measured through it; metrics_ feeds in image sizes and texture clones and hands back the
 * cursor that an item asked for. The expected sizes rest on a character width of 7 and a line
 * height of 13. Items given to a widget are allocated with new because the widget deletes them,
 * while the others live on the stack or in smart pointers.
 */
#include "kelm/gl/ui/velg/item.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm::velg::test {
namespace {

// Counts the size updates that set_size causes. The count is still 0 after construction, because a
// virtual call made from a base constructor does not reach this override.
class counting_item : public test_item {
public:
    using test_item::test_item;
    void update_size() override {
        ++updates;
        test_item::update_size();
    }
    int updates = 0;
};

class item_test : public velg_test {};

TEST_F(item_test, new_items_are_120_by_16_or_as_wide_as_their_label) {
    // An empty label would need only the 8 pixels added around the text, so the width stays at
    // 120. Twenty characters need 140 + 8 = 148 and widen the item.
    EXPECT_EQ(test_item("", 1).get_size(), (vec2i{120, 16}));
    const test_item wide(std::string(20, 'x'), 1);  // 140 pixels of text
    EXPECT_EQ(wide.get_size(), (vec2i{148, 16}));
    EXPECT_EQ(wide.get_label_size(), (vec2i{140, line_height}));

    set_backend(nullptr);  // no font: no measure, the default size
    const test_item without_font(std::string(20, 'x'), 1);
    EXPECT_EQ(without_font.get_size(), (vec2i{120, 16}));
    EXPECT_EQ(without_font.get_label_size(), (vec2i{0, 0}));
}

TEST_F(item_test, id_minus_one_is_reported_and_kept) {
    // The capture has to exist before the item, since the report is made while the item is being
    // built.
    const kelm::test::log_capture log;
    const test_item refused("", -1);
    EXPECT_EQ(refused.get_id(), -1);
    EXPECT_TRUE(log.contains("id_ != -1", kelm::log_level_error));
}

TEST_F(item_test, automatic_size_follows_the_label_and_the_font_height) {
    struct case_t {
        int line;
        vec2i expected;
    };
    // The automatic size is the text width plus 8 by the font height times 1.25, in whole pixels:
    // 3 x 7 + 8 = 29 wide, and 13 gives 16.25, so 16, while 12 gives exactly 15.
    for (const case_t& c : {case_t{13, {8 + 3 * char_width, 16}}, case_t{12, {8 + 3 * char_width, 15}}}) {
        set_backend(std::make_shared<fixed_metrics_backend>(char_width, c.line));
        test_item subject("abc", 1);
        // The call fits the item to its label at once, and the result may be smaller than the 120
        // by 16 of a new item.
        subject.set_auto_size(true);
        EXPECT_EQ(subject.get_size(), c.expected) << "line height " << c.line;
    }
    set_backend(nullptr);
    test_item without_font("abc", 1);
    without_font.set_auto_size(true);
    // With no font the text measures 0 by 0, so just the 8 pixels of width remain, and the height
    // falls to 0 instead of keeping the default 16.
    EXPECT_EQ(without_font.get_size(), (vec2i{8, 0}));
}

TEST_F(item_test, set_size_runs_the_update_only_when_something_changes) {
    counting_item subject("", 1);
    subject.set_size(120, 16);  // same size, but the automatic size goes off
    EXPECT_FALSE(subject.get_auto_size());
    EXPECT_EQ(subject.updates, 1);
    // Size and automatic flag both match by now, so the counter must stay at 1.
    subject.set_size(120, 16);
    EXPECT_EQ(subject.updates, 1);
    subject.set_size(50, 20);
    EXPECT_EQ(subject.get_size(), (vec2i{50, 20}));
    EXPECT_EQ(subject.updates, 2);
}

TEST_F(item_test, limits_keep_minimum_size_and_maximum_ordered) {
    test_item subject("", 1);
    subject.set_size(120, 16);  // an automatic size clamps only its width
    subject.set_max_size(100, 100);
    // The new minimum width of 200 exceeds the maximum of 100 and pushes it up to 200. The maximum
    // height of 100 already lies above 20 and stays. The limit set last wins.
    subject.set_min_size(200, 20);
    EXPECT_EQ(subject.get_max_size(), (vec2i{200, 100}));
    EXPECT_GE(subject.get_size().x, 200);
    EXPECT_GE(subject.get_size().y, 20);

    // The opposite direction: a maximum below the minimum pulls the minimum down with it, from 200
    // by 20 to 50 by 10, and the item shrinks to fit.
    subject.set_max_size(50, 10);
    EXPECT_EQ(subject.get_min_size(), (vec2i{50, 10}));
    EXPECT_EQ(subject.get_size(), (vec2i{50, 10}));

    // Both limits are now 50 by 10, so the width is cut from 500 and the height is raised from 1.
    subject.set_size(500, 1);
    EXPECT_EQ(subject.get_size(), (vec2i{50, 10}));
}

TEST_F(item_test, labels_lose_their_newlines_but_the_tooltip_keeps_them) {
    test_item subject("", 1);
    subject.set_label_as_tooltip(true);
    // The tooltip receives the text as given, before the newline becomes a space in the stored
    // label.
    subject.set_label("two\nlines");
    EXPECT_EQ(subject.get_label(), "two lines");
    EXPECT_EQ(subject.get_tooltip(), "two\nlines");
    // Emptying the tooltip makes the next call visible: it is filled again only if set_label goes
    // past its comparison with the stored label.
    subject.set_tooltip("");
    subject.set_label("two\nlines");  // the same label: compared as given, so the tooltip follows
    EXPECT_EQ(subject.get_tooltip(), "two\nlines");
    subject.set_tooltip("");
    subject.set_label("two lines");  // equal to the stored label: nothing
    EXPECT_EQ(subject.get_tooltip(), "");
}

TEST_F(item_test, the_same_contextual_menu_again_changes_nothing) {
    widget holder("holder", 2, true, false, true, {0, 0});
    auto menu = std::make_shared<contextual_menu>("menu", invalid_id, nullptr);
    // Gives the menu a parent, which breaks the condition that set_contextual_menu checks.
    holder.insert_item(menu.get());
    test_item subject("", 1);
    const kelm::test::log_capture log;
    subject.set_contextual_menu(menu);  // has a parent: reported, shared all the same
    subject.set_contextual_menu(menu);
    // One error for two calls: the second call finds the same menu already set and does not get as
    // far as the check.
    EXPECT_EQ(log.texts(kelm::log_level_error).size(), 1u);
    EXPECT_TRUE(log.contains("c_menu.get() == 0 || c_menu->get_parent() == 0", kelm::log_level_error));
    EXPECT_EQ(subject.get_contextual_menu(), menu);
    // The shared pointers own the menu, so the holder has to let go of it without deleting it.
    holder.remove_item(menu.get(), false);
}

TEST_F(item_test, display_label_is_cut_with_an_ellipsis) {
    test_item subject("abcdefghij", 1);
    // The width is 8 + 42 = 50, too little for the 70 pixels of text. The three dots count towards
    // the six characters, which leaves room for three letters.
    subject.set_size(8 + 6 * char_width, 16);  // room for six characters
    EXPECT_EQ(subject.get_display_label(), "abc...");
    // The label size describes the shortened text, 42 pixels, and not the full label.
    EXPECT_EQ(subject.get_label_size().x, 6 * char_width);
}

TEST_F(item_test, skin_type_sizes_the_item_to_its_image) {
    // The image size is registered before the skin type is set, because set_skin_type takes the
    // item's size from it.
    metrics_->set_skin_image_size(100, 1, {32, 32});
    test_item plain("", 1);
    plain.set_skin_type(15);
    EXPECT_TRUE(plain.is_plain());
    EXPECT_EQ(plain.get_size(), (vec2i{120, 16}));
    test_item imaged("", 1);
    imaged.set_skin_type(100);
    EXPECT_FALSE(imaged.is_plain());
    EXPECT_EQ(imaged.get_size(), (vec2i{32, 32}));
}

TEST_F(item_test, copies_share_the_menu_and_the_texture) {
    auto menu = std::make_shared<contextual_menu>("menu", invalid_id, nullptr);
    // The GL layer's textures are out of reach here: addresses and a shared owner stand for the
    // image and its clone.
    int image_storage = 0;
    const auto* image = static_cast<const gl::texture*>(static_cast<const void*>(&image_storage));
    // A null pointer with a deleter still creates a counted owner, so use_count works without a
    // real texture. The deleter does nothing because there is nothing to free.
    const std::shared_ptr<gl::texture> clone(static_cast<gl::texture*>(nullptr), [](gl::texture*) {});
    metrics_->set_texture_clone(clone);
    test_item original("original", 5);
    original.set_contextual_menu(menu);
    original.set_ui_texture(image);
    EXPECT_EQ(metrics_->get_cloned_image(), image);  // the item keeps a clone, not the caller's image
    const test_item copy(original);
    EXPECT_EQ(copy.get_contextual_menu(), menu);
    EXPECT_EQ(clone.use_count(), 4);  // here, the back end, the item and its copy
    // Releasing drops the original's share alone; the copy holds its own share and keeps the menu.
    original.release_contextual_menu();
    EXPECT_FALSE(original.get_contextual_menu());
    EXPECT_EQ(copy.get_contextual_menu(), menu);
    EXPECT_EQ(copy.get_label(), "original");
    EXPECT_EQ(copy.get_id(), 5);
}

TEST_F(item_test, rarely_set_fields_read_as_unset_until_written_and_copies_keep_their_own) {
    test_item fresh("", 1);
    // With the flag on, the refusal below comes from the empty lists of accepted types and names.
    fresh.set_accept_drop(true);
    drag_data drag;
    drag.type_id = 7;
    drag.type_name = "rows";
    EXPECT_FALSE(fresh.accept_drop(drag, {}));
    EXPECT_EQ(fresh.get_tooltip(), "");
    EXPECT_FALSE(fresh.get_contextual_menu());
    EXPECT_FALSE(fresh.get_ui_texture());
    EXPECT_EQ(fresh.get_ui_texture_size(), (vec2i{0, 0}));
    EXPECT_FALSE(fresh.has_callback());
    EXPECT_EQ(fresh.get_str_id(), "");
    EXPECT_EQ(fresh.own_text_color(), nullptr);
    // Releasing when no menu was set is allowed and has no effect.
    fresh.release_contextual_menu();
    int key_state = 1;
    EXPECT_FALSE(fresh.key_event('K', key_state));

    fresh.set_tooltip("tip");
    fresh.set_callback([](event&) {});
    fresh.set_str_id("name");
    fresh.set_text_color({1, 0, 0, 1});
    // The copy is made after the fields are written, so it starts with their values. Each later
    // write to it must leave the original alone.
    test_item copy(fresh);
    copy.set_tooltip("");  // an empty text still replaces a set one
    copy.set_str_id("");
    EXPECT_EQ(copy.get_tooltip(), "");
    EXPECT_EQ(fresh.get_tooltip(), "tip");
    EXPECT_EQ(copy.get_str_id(), "");
    EXPECT_EQ(fresh.get_str_id(), "name");
    // A null pointer means that the item has no text colour of its own, so this must hold before
    // the next line reads through it.
    ASSERT_NE(copy.own_text_color(), nullptr);
    EXPECT_EQ(*copy.own_text_color(), (rgba{1, 0, 0, 1}));
    EXPECT_TRUE(copy.has_callback());
}

// Items of the same colours share one record: a change to one, or many other pairs made since,
// leave the others' colours as they were.
TEST_F(item_test, colours_shared_between_items_stay_each_items_own) {
    const rgba red{1, 0, 0, 1};
    const rgba blue{0, 0, 1, 1};
    test_item first("", 1);
    EXPECT_EQ(first.get_color(), (rgba{1, 1, 1, 1}));
    first.set_colors(red, blue);
    test_item second("", 2);
    second.set_colors(red, blue);
    test_item copy(first);
    std::vector<std::unique_ptr<test_item>> others;
    for (int n = 0; n < 20; ++n) {
        // Twenty different pairs, with blue running from 0 to 0.95, so none of them equals the red
        // and blue pair above.
        others.push_back(std::make_unique<test_item>("", 10 + n));
        others.back()->set_colors({0, 0, n / 20.0, 1}, red);
    }
    // Changing the shared record in place would turn second and copy blue as well; the loop below
    // would notice.
    first.set_colors(blue, blue);
    EXPECT_EQ(first.get_color(), blue);
    for (const test_item* kept : {&second, &copy}) {
        EXPECT_EQ(kept->get_color(), red);
        EXPECT_EQ(kept->get_second_color(), blue);
    }
    for (int n = 0; n < 20; ++n) EXPECT_EQ(others[static_cast<size_t>(n)]->get_color(), (rgba{0, 0, n / 20.0, 1}));
}

TEST_F(item_test, a_copy_starts_outside_any_container) {
    auto* box = new widget("box", 1, true, false, true, {0, 0});
    auto* original = new test_item("original", 2);
    box->insert_item(original);
    auto copy = std::make_unique<test_item>(*original);
    EXPECT_EQ(copy->get_parent(), nullptr);
    delete box;
    copy.reset();  // would reach the deleted box through a copied parent
    widget other("other", 3, true, false, true, {0, 0});
    auto* inserted = new test_item(test_item("template", 4));
    other.insert_item(inserted);
    EXPECT_EQ(inserted->get_parent(), &other);
    EXPECT_EQ(other.get_item(4, 0), inserted);
    auto* twin = new test_item(*inserted);  // copied while its original is indexed
    other.insert_item(twin);
    // Renumbering the twin must move its own index entry. If the copy had taken over the
    // original's place in the index, the entry for 4 could be lost or doubled.
    twin->set_id(5);
    EXPECT_EQ(other.get_item(5, 0), twin);
    EXPECT_EQ(other.get_items_by_id(4, 0), std::vector<item*>{inserted});
}

TEST_F(item_test, drops_need_the_flag_but_drag_enter_does_not) {
    test_item target("", 1);
    target.set_accepted_drag_types({7});
    drag_data drag;
    drag.type_id = 7;
    EXPECT_FALSE(target.accept_drop(drag, {}));
    // Entering records the hover state and the drop point even though a drop here would still be
    // refused.
    target.drag_enter(drag, {3, 4});
    EXPECT_TRUE(target.is_drag_over());
    EXPECT_EQ(target.get_drop_point(), (vec2i{3, 4}));
    target.set_accept_drop(true);
    EXPECT_TRUE(target.accept_drop(drag, {}));

    // This drag has no matching type, so it can be accepted by name alone. One match, by type or
    // by name, is enough once the flag is set.
    drag_data by_name;
    by_name.type_name = "rows";
    EXPECT_FALSE(target.accept_drop(by_name, {}));
    target.set_accepted_drag_names({"rows"});
    EXPECT_TRUE(target.accept_drop(by_name, {}));
    target.drag_leave();
    EXPECT_FALSE(target.is_drag_over());
}

TEST_F(item_test, the_pointer_shows_the_item_cursor) {
    test_item subject("", 1);
    subject.set_cursor_id(cursor_ibeam);
    subject.mouse_in({1, 1});
    EXPECT_TRUE(subject.is_hovered());
    EXPECT_EQ(metrics_->get_cursor_shape(), cursor_ibeam);
    // Leaving puts the arrow back; otherwise the item's cursor would stay on screen outside it.
    subject.mouse_out();
    EXPECT_FALSE(subject.is_hovered());
    EXPECT_EQ(metrics_->get_cursor_shape(), cursor_arrow);
}

TEST_F(item_test, draw_ranges_grow_per_list) {
    test_item subject("", 1);
    subject.add_draw_range(2, {0, 4, 5});
    // A negative list number is ignored. Lists skipped over, such as 0, and lists past the end,
    // such as 3, read as empty.
    subject.add_draw_range(-1, {0, 4, 5});
    EXPECT_TRUE(subject.get_draw_ranges(0).empty());
    EXPECT_EQ(subject.get_draw_ranges(2), (std::vector<draw_range>{{0, 4, 5}}));
    EXPECT_TRUE(subject.get_draw_ranges(3).empty());
}

TEST_F(item_test, a_dying_item_leaves_no_pointer_behind) {
    auto* top = new widget("top", 1, true, true, false, {0, 0});
    ui().add_top_container(top);
    auto* child = new test_item("child", 2);
    top->insert_item(child);

    // The interface now refers to the child as focused item, hovered item, drop target and drag
    // source. Its destructor has to clear each of these, and its place in the parent too.
    ui().set_focus(child);
    ui().set_hovered_item(child);
    ui().set_drop_target(child);
    drag_data drag;
    drag.source = child;
    ASSERT_TRUE(ui().begin_drag(drag));
    delete child;
    // The focus passes to the parent, which is still alive, instead of being lost.
    EXPECT_EQ(ui().get_focused_item(), top);
    EXPECT_TRUE(top->is_focused());
    EXPECT_EQ(ui().get_hovered_item(), nullptr);
    EXPECT_EQ(ui().get_drop_target(), nullptr);
    EXPECT_EQ(ui().get_drag_data().source, nullptr);
    EXPECT_EQ(top->get_item(2, 0), nullptr);
    EXPECT_EQ(top->get_item_count(), 0);

    auto* inner = new test_item("inner", 3);
    top->insert_item(inner);
    ui().set_focus(inner);
    delete top;  // the focus does not go to a parent that is going away
    EXPECT_EQ(ui().get_focused_item(), nullptr);
    EXPECT_TRUE(ui().get_top_containers().empty());
}

TEST_F(item_test, items_that_outlive_the_interface_never_reach_it) {
    auto* lonely = new widget("default", 1, true, false, true, {0, 0});
    lonely->insert_item(new test_item("child", 2));
    // The interface goes first, so the destructors of the widget and its child have to manage
    // without it. The null below also shows that they did not create a new one.
    velg_interface::destroy_instance();
    delete lonely;
    EXPECT_EQ(velg_interface::existing(), nullptr);
}

}  // namespace
}  // namespace kelm::velg::test
