// The widget state text: the exact text each class writes, reading it back into a new item of
// the class, the documented losses, and what bad text does (clear assertions, no crash, no leak).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/color_picker.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/pan_zoom_slider.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/time_bar_widget.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_loader.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg/widget_gl.h"
#include "kelm/log.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_support.h"

namespace kelm::velg {
namespace {

using test::test_item;

// Checks that items survive being written as tagged text and read back. Most tests fill a source
// item, turn it into a string with saved, and load that into a second item built with other
// values; the two are then compared by getters or by saving again. Problems found while reading
// surface as error log lines, so a log_capture has to exist before the load whose messages are
// examined. Stored fixture texts cover exact output and fields that no setter here reaches. The
// last tests feed foreign, damaged, truncated and very deep text to load.
std::string saved(const item& source) {
    std::ostringstream stream;
    source.save(stream);
    return stream.str();
}

// Binary mode keeps line feeds untranslated, since callers compare the result byte for byte. A
// file that cannot be opened yields an empty string rather than an error, so a missing fixture
// shows up only in the caller's own checks.
std::string read_fixture(const std::string& name) {
    std::ifstream file(kelm::test::fixtures_dir() + "/velg_state/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Both parts must occur in the same error-level text. Callers pass a closing tag such as "</fn>"
// to demand one particular report, or "token ==" to show that no tag comparison failed; other
// error lines do not count in either use.
bool logged_assertion(const kelm::test::log_capture& capture, const std::string& fragment) {
    for (const std::string& text : capture.texts(log_level_error))
        if (text.find("KELM_ASSERT") != std::string::npos && text.find(fragment) != std::string::npos) return true;
    return false;
}

class widget_state : public test::velg_test {};

TEST_F(widget_state, an_item_writes_every_field_in_its_order) {
    test_item source("Caption", 7);
    source.set_str_id("name");
    source.set_position(3, 4);
    source.set_size(50, 20);
    source.set_enabled(false);
    source.set_accept_drop(true);
    source.set_ask_confirmation(true, "Sure?");
    source.set_tooltip("a <b> & c");
    source.set_colors({0.1, 0.2, 0.3, 1}, {1, 1, 1, 0.5});
    // The display label and label size are asked of the item, so the expected text does not fix
    // what they come to. The other fields are spelled out literally and break the test if a
    // default, the order or a single blank changes.
    const std::string dl = source.get_display_label();
    const vec2i ls = source.get_label_size();
    // The tooltip "a <b> & c" appears unescaped, so text fields are delimited by the line feeds
    // around them and not by escaping. Bools are written as 0 or 1, and each number or tag is set
    // off by a blank.
    EXPECT_EQ(saved(source),
              "<item>\n<id> 7 </id> <st> 1 </st> <str_id>\nname\n</str_id>\n<la>\nCaption\n</la>\n<dl>\n" + dl +
                  "\n</dl>\n<sl> 1 </sl> <en> 0 </en> <vis> 1 </vis> <po> 3 4 </po> <do> 0 0 </do> <pp> 0 </pp> "
                  "<si> 50 20 </si> <ls> " +
                  std::to_string(ls.x) + " " + std::to_string(ls.y) +
                  " </ls> <ad> 1 </ad> <acb> 1 </acb> \n<acm>\nSure?\n</acm>\n<tm>\na <b> & c\n</tm>\n"
                  "<ase> 0 </ase> <fmep> 0 </fmep> <aco> 0 </aco> <fc> 0.1 0.2 0.3 1 </fc> <sc> 1 1 1 0.5 </sc> "
                  "<af> 1 </af> <cpe> 0 </cpe> <fn> default_font </fn> <fs> 11 </fs> <ulat> 0 </ulat> </item>\n");
}

TEST_F(widget_state, numbers_follow_the_stream_format_and_save_leaves_it_alone) {
    // 1234567 has seven digits and a default stream keeps six significant ones, which gives
    // 1.23457e+06. Reading that text back would therefore give 1234570.
    slider source("s", 1, 1234567.0, 0, 2e6);
    std::ostringstream stream;
    source.save(stream);
    EXPECT_NE(stream.str().find("<value> 1.23457e+06 </value> "), std::string::npos);
    EXPECT_EQ(stream.precision(), 6);

    time_bar_widget bar(2);
    bar.set_current_time(kelm::time(1500000.0));
    std::ostringstream timed;
    // At the caller's precision of 3 the time would print as 1.5e+06. The full 1500000 is expected
    // all the same, so times are written with more digits than the stream is set to, and the
    // setting must be back at 3 afterwards.
    timed.precision(3);
    bar.save(timed);
    EXPECT_NE(timed.str().find("<current_time> <time>\n<usec> 1500000 </usec>\n</time>\n </current_time> "),
              std::string::npos);
    EXPECT_EQ(timed.precision(), 3);
}

TEST_F(widget_state, pairs_that_are_not_finite_are_written_as_zero) {
    // Each pair has one component that is not finite and one that is. Only the bad one is
    // replaced: {nan, 2} becomes 0 2, {-inf, 0} becomes 0 0 and {100, inf} becomes 100 0. Words
    // such as nan or inf never reach the text, where a stream could not read them back as numbers.
    slider_2d source("p", 1, {std::nan(""), 2}, {-INFINITY, 0}, {100, INFINITY});
    const std::string text = saved(source);
    EXPECT_NE(text.find("<value> 0 2 </value> <min_value> 0 0 </min_value> <max_value> 100 0 </max_value> "),
              std::string::npos);
}

// A window holding one item of every class, written and compared with the stored text.
std::unique_ptr<widget> make_every_class_window() {
    // The children get ids 1 to 16 in the order they are added, and insert_item takes over each
    // raw pointer, so nothing is deleted here. Order, ids and values all show in the saved text:
    // changing or adding an item means every_class.txt has to be renewed too.
    auto window = std::make_unique<widget>("Window", 100, true, true, false, vec2i{10, 20});
    window->set_str_id("window");
    window->insert_item(new button("Press", 1));
    window->insert_item(new check_box("Tick", 2, true));
    window->insert_item(new toggle("Flip", 3, true));
    auto* caption = new label("two\nlines", 4);
    caption->set_text_mode(2);
    window->insert_item(caption);
    window->insert_item(new line(80, 4, 2.5f, true, 5));
    window->insert_item(new icon("picture", 6));
    window->insert_item(new color_picker("colour", 7));
    window->insert_item(new combo("choices", 8));
    window->insert_item(new slider("level", 9, 0.25, 0, 1));
    window->insert_item(new slider_2d("xy", 10, {1, 2}, {0, 0}, {10, 10}));
    window->insert_item(new slider_ltc("tc", 11, 50, 0, 500));
    window->insert_item(new pan_zoom_slider(12, 0.2, 0.6, 0, 1));
    window->insert_item(new time_bar_widget(13));
    window->insert_item(new list("rows", 14, true, false, true, {0, 0}));
    window->insert_item(new widget_gl("gl", 15, true, true, false, {0, 0}));
    window->insert_item(new tab_widget("tabs", 16, true, true, false, {0, 0}, false));
    return window;
}

TEST_F(widget_state, every_class_writes_its_stored_text) {
    const std::unique_ptr<widget> window = make_every_class_window();
    const std::string text = saved(*window);
    const std::string expected = read_fixture("every_class.txt");
    // A plain comparison instead of EXPECT_EQ keeps two very long texts out of the test output.
    // The actual text goes to a file in the current directory, where it can be compared with the
    // fixture or, after an intended format change, replace it.
    if (text != expected) {
        std::ofstream("every_class.actual", std::ios::binary) << text;
        ADD_FAILURE() << "written text differs from tests/fixtures/velg_state/every_class.txt; see "
                         "every_class.actual in the test work folder";
    }
}

// Each class read back from the text it wrote writes the same text again.
struct round_trip_case {
    const char* name;
    // Factories rather than finished items, so that both are built inside the test loop, while the
    // fixture's interface exists and the log is already being captured.
    std::function<std::unique_ptr<item>()> make_source;
    std::function<std::unique_ptr<item>()> make_target;
};

// The targets start from values unlike the sources', for example a slider at 0 in 0..100 against
// one at -3.5 in -10..10. A field that load passes over keeps the target's value and so changes
// the second text. A new class needs the same contrast in its case, or a skipped field goes
// unnoticed.
std::vector<round_trip_case> round_trip_cases() {
    return {
        {"button",
         [] {
             auto b = std::make_unique<button>("Go", 4);
             b->set_action_on_mouse_down(true);
             b->set_tooltip("line one\n\nline three\n");
             return b;
         },
         [] { return std::make_unique<button>("default button", invalid_id); }},
        {"toggle",
         [] {
             auto t = std::make_unique<toggle>("On", 5, true);
             t->set_editable(true);
             return t;
         },
         [] { return std::make_unique<toggle>("", invalid_id, false); }},
        {"label",
         [] {
             auto l = std::make_unique<label>("first\nsecond", 6);
             l->set_text_mode(2);
             l->set_editable(true);
             return l;
         },
         [] { return std::make_unique<label>("", invalid_id); }},
        {"line", [] { return std::make_unique<line>(60, 3, 1.5f, true, 7); },
         [] { return std::make_unique<line>("", invalid_id); }},
        {"icon", [] { return std::make_unique<icon>("image", 8); }, [] { return std::make_unique<icon>("", invalid_id); }},
        {"slider",
         [] {
             auto s = std::make_unique<slider>("gain", 9, -3.5, -10, 10);
             s->set_precision(1);
             s->set_vertical(true);
             return s;
         },
         [] { return std::make_unique<slider>("", invalid_id, 0, 0, 100); }},
        {"slider_2d", [] { return std::make_unique<slider_2d>("pos", 10, value_pair{1.5, -2}, value_pair{-5, -5}, value_pair{5, 5}); },
         [] { return std::make_unique<slider_2d>("", invalid_id, value_pair{0, 0}, value_pair{0, 0}, value_pair{100, 100}); }},
        {"slider_ltc", [] { return std::make_unique<slider_ltc>("tc", 11, 125, 25, 1000); },
         [] { return std::make_unique<slider_ltc>("", invalid_id, 0, 0, 100); }},
        {"pan_zoom_slider", [] { return std::make_unique<pan_zoom_slider>(12, 0.25, 0.5, -1, 2); },
         [] { return std::make_unique<pan_zoom_slider>(invalid_id, 0, 1, 0, 1); }},
        {"time_bar_widget",
         [] {
             auto t = std::make_unique<time_bar_widget>(13);
             t->set_current_time(kelm::time(2.5e6));
             t->set_reference_time(kelm::time(1234567.25));
             t->set_max_time_frame(kelm::time(6e7));
             t->set_show_reference_time(true);
             t->set_reference_time_alpha(0.75f);
             return t;
         },
         [] { return std::make_unique<time_bar_widget>(invalid_id); }},
        {"color_picker", [] { return std::make_unique<color_picker>("pick", 14); },
         [] { return std::make_unique<color_picker>("", invalid_id); }},
    };
}

TEST_F(widget_state, each_class_reads_back_what_it_wrote) {
    for (const round_trip_case& c : round_trip_cases()) {
        SCOPED_TRACE(c.name);
        kelm::test::log_capture capture;
        const std::unique_ptr<item> source = c.make_source();
        const std::string text = saved(*source);
        const std::unique_ptr<item> target = c.make_target();
        std::istringstream stream(text);
        target->load(stream);
        // Texts are compared, not fields, so this covers whatever save writes without needing a
        // getter for it. Digits that the first save rounds away do not count as a difference.
        EXPECT_EQ(saved(*target), text);
        EXPECT_FALSE(logged_assertion(capture, "token =="));
    }
}

// Texts with fields that only reading can set here: combo entries, colour picker ids and its
// compact form.
TEST_F(widget_state, texts_with_every_field_read_back_exactly) {
    const struct {
        const char* fixture;
        std::function<std::unique_ptr<item>()> make_target;
    } cases[] = {
        {"combo.txt", [] { return std::make_unique<combo>("", invalid_id); }},
        {"color_picker.txt", [] { return std::make_unique<color_picker>("", invalid_id); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string text = read_fixture(c.fixture);
        // read_fixture returns an empty string for an unreadable file; stopping here reports that
        // directly instead of as a confusing difference between texts. The assertion leaves the
        // whole test, so later fixtures are not tried.
        ASSERT_FALSE(text.empty());
        kelm::test::log_capture capture;
        const std::unique_ptr<item> target = c.make_target();
        std::istringstream stream(text);
        target->load(stream);
        EXPECT_EQ(saved(*target), text);
        EXPECT_FALSE(logged_assertion(capture, "token =="));
    }
}

// Containers relayout as their children join, so their texts come back with new geometry; the
// fields themselves are read.
TEST_F(widget_state, a_maximised_container_reads_its_fields_slider_and_children) {
    kelm::test::log_capture capture;
    widget target("", invalid_id, true, true, false, {0, 0});
    std::istringstream stream(read_fixture("maximised.txt"));
    target.load(stream);
    EXPECT_EQ(target.get_id(), 51);
    EXPECT_TRUE(target.is_maximized());
    EXPECT_TRUE(target.is_resizable());
    EXPECT_TRUE(target.is_frame_drawn());
    EXPECT_FALSE(target.is_title_bar_visible());
    EXPECT_EQ(target.get_h_scroll_policy(), scroll_never);
    EXPECT_EQ(target.get_saved_position(), (vec2i{5, 6}));
    // An absent saved size is kept apart from a size of zero: the position and the content size
    // around it were read, while this one stays without a value.
    EXPECT_EQ(target.get_saved_size(), std::nullopt);
    EXPECT_EQ(target.get_saved_content_size(), (vec2i{300, 200}));
    ASSERT_NE(target.get_vertical_scroll_slider(), nullptr);
    EXPECT_EQ(target.get_vertical_scroll_slider()->get_value(), 0.5);
    EXPECT_TRUE(target.get_vertical_scroll_slider()->is_vertical());
    ASSERT_EQ(target.get_item_count(), 1);
    EXPECT_EQ(target.get_item_at_index(0)->get_label(), "ok");
    // Finding the child by id and type must give the very object held at index 0. That shows the
    // button was registered under 52, the id it read, and not under one it had when it was
    // created.
    EXPECT_EQ(target.get_item(52, type_id::button), target.get_item_at_index(0));
    EXPECT_FALSE(logged_assertion(capture, "token =="));
}

TEST_F(widget_state, a_list_reads_its_options) {
    list target("", invalid_id, true, false, true, {0, 0});
    std::istringstream stream(read_fixture("list.txt"));
    target.load(stream);
    EXPECT_EQ(target.get_id(), 41);
    EXPECT_EQ(target.get_selection_mode(), selection_multiple);
    EXPECT_TRUE(target.is_editable());
    EXPECT_TRUE(target.are_items_draggable());
    EXPECT_FALSE(target.get_auto_size_mode());
    EXPECT_EQ(target.get_items_size(), (vec2i{150, 18}));
    // Selections of rows the list does not have are ignored.
    EXPECT_TRUE(target.get_selected_indexes().empty());
    EXPECT_EQ(target.get_current_index(), -1);
}

// The names and custom ids of a list's rows, with their extra texts.
std::vector<std::string> row_texts(const list& rows) {
    std::vector<std::string> found;
    for (const list_item* entry : rows.get_list_items()) {
        // Packs one row into a string so that a whole list compares in a single check. Row 1 with
        // custom id 101, extra texts "00:10" and "HD" and depth 0 becomes "Row 1#101|00:10|HD@0".
        std::string text = entry->get_label() + "#" + std::to_string(entry->get_custom_id());
        for (const std::string& extra : entry->get_extra_texts()) text += "|" + extra;
        found.push_back(text + "@" + std::to_string(entry->get_depth()));
    }
    return found;
}

TEST_F(widget_state, a_list_builds_its_rows_again_from_its_own_text) {
    kelm::test::log_capture capture;
    list source("rows", 14, true, false, true, {0, 0});
    source.set_selection_mode(selection_multiple);
    source.set_editable(true);
    for (int n = 0; n < 4; ++n) {
        auto* entry = new list_item("Row " + std::to_string(n), 100 + n);
        if (n == 1) entry->set_extra_texts({"00:10", "HD"});
        source.append_list_item(entry);
    }
    // Read back, the items size turns the automatic size off, and the current row comes first
    // in the selection: a list without either reads back exactly.
    source.set_items_size(150, 16);
    // Rows 1 and 3 are selected and 1 is the current row. Making 3 current would change the order
    // in which the selection comes back, and the final comparison of texts would fail.
    source.set_selected_rows({1, 3}, 1);
    const std::string text = saved(source);

    list target("", invalid_id, true, false, true, {0, 0});
    // A row that is there before the load must vanish: the expected rows hold only the four from
    // the text, so reading replaces the rows instead of adding to them.
    target.append_list_item(new list_item("old row", 7));
    std::istringstream stream(text);
    target.load(stream);
    EXPECT_EQ(row_texts(target),
              (std::vector<std::string>{"Row 0#100@0", "Row 1#101|00:10|HD@0", "Row 2#102@0", "Row 3#103@0"}));
    EXPECT_EQ(target.get_selected_indexes(), (std::vector<int>{1, 3}));
    EXPECT_EQ(target.get_current_index(), 1);
    for (int row = 0; row < target.get_row_count(); ++row) {
        // The selection is held in two places, the list's indexes and each row's own value, and
        // both must agree after reading. Likewise the list's editable setting has to reach the
        // rows built during the load.
        EXPECT_EQ(target.get_list_item(row)->get_value(), row == 1 || row == 3) << row;
        EXPECT_TRUE(target.get_list_item(row)->is_editable()) << row;
    }
    EXPECT_EQ(saved(target), text);
    EXPECT_FALSE(logged_assertion(capture, "token =="));

    // A tree comes back flat: the depths are not written.
    list tree("tree", 15, true, false, true, {0, 0});
    tree.append_list_item(new list_item("Parent", 1));
    tree.insert_list_item(new list_item("Child", 2), 1, 1);
    std::istringstream tree_text(saved(tree));
    list flat("", invalid_id, true, false, true, {0, 0});
    flat.load(tree_text);
    EXPECT_EQ(row_texts(flat), (std::vector<std::string>{"Parent#1@0", "Child#2@0"}));
    EXPECT_EQ(flat.get_max_depth(), 0);
}

TEST_F(widget_state, a_list_takes_list_items_as_rows_and_drops_every_other_child) {
    widget holder("", invalid_id, true, false, true, {0, 0});
    holder.insert_item(new label("not a row", 3));
    holder.insert_item(new list_item("bare item", 55));
    holder.insert_item(new widget("rowless", 4, true, false, true, {0, 0}));
    std::ostringstream text;
    text << "<list>\n<list_container> ";
    // The qualified call writes the container part alone, without the widget's own element around
    // it. That is what belongs inside list_container, and it lets a list's text be put together
    // with children that a real list would not hold.
    holder.container::save(text);
    text << " </list_container> </list>\n";
    list target("", invalid_id, true, false, true, {0, 0});
    std::istringstream stream(text.str());
    target.load(stream);
    EXPECT_EQ(row_texts(target), (std::vector<std::string>{"bare item#55@0"}));
    ASSERT_EQ(target.get_item_count(), 1);
    // The list item was the second of three children in the holder, yet its row index is 0: rows
    // are numbered after the other children have been dropped.
    EXPECT_EQ(target.get_list_item(0)->get_row_index(), 0);
}

TEST_F(widget_state, the_compact_colour_picker_stays_compact) {
    color_picker target("", invalid_id);
    std::istringstream stream(read_fixture("color_picker.txt"));
    target.load(stream);
    EXPECT_FALSE(target.is_extended());
}

TEST_F(widget_state, text_fields_keep_empty_lines_and_a_final_line_feed) {
    for (const std::string text : {"", "\n", "a\n\nb", "a\n", "\n\nx\n\n", "  blanks  kept "}) {
        SCOPED_TRACE(text);
        // The same text goes through the label and the tooltip. Saving puts one line feed after
        // the opening tag and one before the closing tag, so "a\n" is written as a, a line feed
        // and another line feed; reading may remove just the last one. An empty text leaves an
        // empty line between the tags.
        test_item source(text, 1);
        source.set_tooltip(text);
        test_item target("", 2);
        std::istringstream stream(saved(source));
        target.load(stream);
        EXPECT_EQ(target.get_label(), text);
        EXPECT_EQ(target.get_tooltip(), text);
    }
}

TEST_F(widget_state, documented_losses) {
    kelm::test::log_capture capture;
    // A font name of two words reads back as the first.
    test_item source("x", 1);
    source.set_font({"two words", 12});
    // A confirmation message keeps only its first line.
    source.set_ask_confirmation(true, "first\nsecond");
    test_item target("", 2);
    // The reader takes "two" as the family and then meets "words" where "</fn>" should be, which
    // is the report checked below. The size that follows still reads as 12, so one bad field does
    // not spoil the next.
    std::istringstream stream(saved(source));
    target.load(stream);
    EXPECT_EQ(target.get_font().family, "two");
    EXPECT_EQ(target.get_font().size, 12);
    EXPECT_TRUE(logged_assertion(capture, "</fn>"));
    EXPECT_TRUE(logged_assertion(capture, "</acm>"));
    std::ostringstream confirmation;
    // The confirmation message is checked through a second save, where the line "second" must be
    // gone and the closing tag must follow "first" directly.
    target.save(confirmation);
    EXPECT_NE(confirmation.str().find("<acm>\nfirst\n</acm>"), std::string::npos);
}

TEST_F(widget_state, children_come_back_by_their_written_class) {
    widget source("w", 1, true, false, true, {0, 0});
    source.insert_item(new check_box("Tick", 2, true));
    auto* inner = new widget("inner", 3, true, false, true, {0, 0});
    inner->insert_item(new list_item("stray row", 42));
    source.insert_item(inner);
    widget target("", invalid_id, true, false, true, {0, 0});
    target.insert_item(new button("old child", 9));
    std::istringstream stream(saved(source));
    target.load(stream);

    ASSERT_EQ(target.get_item_count(), 2);
    // The check box wrote a plain item: it comes back as a button with its item fields.
    const item* first = target.get_item_at_index(0);
    EXPECT_EQ(first->get_type(), type_id::button);
    EXPECT_EQ(first->get_label(), "Tick");
    EXPECT_EQ(first->get_id(), 2);
    // A list item outside a list is read and dropped (ASan's leak check would see it kept).
    const auto* nested = dynamic_cast<const container*>(target.get_item_at_index(1));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->get_item_count(), 0);
    // Re-created children are registered under the ids they read; the old child is gone.
    EXPECT_EQ(target.get_item(2, type_id::button), first);
    EXPECT_EQ(target.get_item(9, type_id::button), nullptr);
}

// Unknown classes go to the interface's loader; without one their whole element is skipped.
class note_loader : public velg_loader {
public:
    // The tag name arrives with its angle brackets. A null result means the class is unknown here
    // too, and the reader then skips the element just as it does without a loader.
    std::unique_ptr<item> create_item(const std::string& tag_name) override {
        if (tag_name == "<note>") return std::make_unique<test_item>("note", invalid_id);
        return nullptr;
    }
};

TEST_F(widget_state, unknown_children_are_skipped_or_made_by_the_loader) {
    // The gadget holds a second gadget and two opening tags that are never closed. Skipping has to
    // pair gadget tags by depth, 1, 2, back to 1 and then 0, and ignore the stray ones. Stopping
    // at the first "</gadget>" would lose the place, and the button with id 6 behind it would not
    // be read.
    const std::string text =
        "<container>\n<ci> <item>\n<id> 5 </id> </item>\n</ci> "
        "<ii> <gadget> <gadget> x </gadget> <ii> <label> </gadget> </ii>\n"
        "<ii> <note> </note> </ii>\n"
        "<ii> <button>\n<button_item> <item>\n<id> 6 </id> </item>\n </button_item> </button>\n </ii>\n"
        "</container>\n";
    {
        widget target("", invalid_id, true, false, true, {0, 0});
        std::istringstream stream(text);
        target.load(stream);
        EXPECT_EQ(target.get_id(), 5);
        ASSERT_EQ(target.get_item_count(), 1);
        EXPECT_EQ(target.get_item_at_index(0)->get_id(), 6);
    }
    // The interface takes ownership of the loader and asks it from here on. The same text now
    // gives two children instead of one: the note is made, while the gadget still gets null and is
    // skipped.
    ui().set_loader(std::make_unique<note_loader>());
    widget target("", invalid_id, true, false, true, {0, 0});
    std::istringstream stream(text);
    target.load(stream);
    // The note's load does not take "<note>": the item stays as made and joins.
    ASSERT_EQ(target.get_item_count(), 2);
    EXPECT_EQ(target.get_item_at_index(0)->get_label(), "note");
}

TEST_F(widget_state, text_of_another_class_is_not_consumed) {
    for (const std::string text : {"<toggle>\n</toggle>\n", "<item>\n</item>\n", "", "garbage words"}) {
        SCOPED_TRACE(text);
        list target("", 4, true, false, true, {0, 0});
        std::istringstream stream(text);
        target.load(stream);
        EXPECT_EQ(target.get_id(), 4);
        EXPECT_FALSE(stream.fail());
        // tellg returns -1 on a failed stream, so 0 shows both that the error state is clear and
        // that the position went back to the start. This holds even for the empty text, where
        // looking for the first tag runs into the end.
        EXPECT_EQ(stream.tellg(), std::streampos(0));
    }
    // A button takes a plain item's text, a widget a plain container's.
    button b("b", 1);
    std::istringstream item_text("<item>\n<id> 8 </id> </item>\n");
    b.load(item_text);
    EXPECT_EQ(b.get_id(), 8);
    widget w("", 1, true, false, true, {0, 0});
    std::istringstream container_text("<container>\n<ci> <item>\n<id> 9 </id> </item>\n</ci> </container>\n");
    w.load(container_text);
    EXPECT_EQ(w.get_id(), 9);
}

TEST_F(widget_state, broken_texts_are_reported_and_read_as_far_as_they_go) {
    const struct {
        const char* name;
        std::string text;
        // The fragment names the tag at which the mismatch is reported. For "yes" that is the
        // outermost "</toggle>": a failed bool extraction leaves the stream failed, so nothing
        // after it can be read. The closing bracket matters, since "</toggle" alone would also
        // match "</toggle_item>".
        const char* assertion;  // empty: none expected
        int id;                 // the id read
    } cases[] = {
        {"misspelt closing tag", "<toggle>\n<toggle_item> <item>\n<id> 3 </idd> <st> 2 </st> </item>\n "
                                 "</toggle_item> <value> 1 </value> </toggle>\n",
         "</id>", 3},
        {"unknown tags skipped", "<toggle>\n<toggle_item> <item>\n<what> 1 </what> <id> 4 </id> </item>\n "
                                 "</toggle_item> <colour> red </colour> </toggle>\n",
         "", 4},
        {"bool that is not 0 or 1", "<toggle>\n<toggle_item> <item>\n<id> 5 </id> <en> yes </en> </item>\n "
                                    "</toggle_item> </toggle>\n",
         "</toggle>", 5},
        {"text cut inside a field", "<toggle>\n<toggle_item> <item>\n<id> 6 </id> <la>\nunfinished", "</la>", 6},
        {"text cut after the opening tag", "<toggle>\n<toggle_item> <item>\n<id> 7 </id> <acm>", "</toggle>", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelm::test::log_capture capture;
        toggle target("", invalid_id, false);
        std::istringstream stream(c.text);
        target.load(stream);
        // The id comes before the damage in each text, so it must have been taken over even though
        // the rest was lost.
        EXPECT_EQ(target.get_id(), c.id);
        // Tests the first character, which is the terminating zero for an empty string. The other
        // branch rules out failed tag comparisons only, not every error message.
        if (*c.assertion)
            EXPECT_TRUE(logged_assertion(capture, c.assertion));
        else
            EXPECT_FALSE(logged_assertion(capture, "token =="));
    }
}

TEST_F(widget_state, every_prefix_of_a_window_text_reads_without_harm) {
    const std::string text = saved(*make_every_class_window());
    // Steps of 7 let the cut fall at varied places, inside tags, numbers and texts, at about a
    // seventh of the loads. There are no expectations: the test passes if each load returns and
    // the partly filled window can be destroyed at the end of its round.
    for (size_t length = 0; length <= text.size(); length += 7) {
        widget target("", invalid_id, true, false, true, {0, 0});
        std::istringstream stream(text.substr(0, length));
        target.load(stream);
    }
}

TEST_F(widget_state, nesting_is_bounded) {
    kelm::test::log_capture capture;
    std::string text;
    // Each round opens one more window inside the last and closes nothing. Without a limit the
    // reader would go 1000 windows deep; the assertion checked below shows that the depth limit
    // ends it and not the end of the text.
    for (int depth = 0; depth < 1000; ++depth) text += "<widget>\n<container_widget> <container>\n<ii> ";
    widget target("", invalid_id, true, false, true, {0, 0});
    std::istringstream stream(text);
    target.load(stream);
    EXPECT_TRUE(logged_assertion(capture, "element_depth < max_element_depth"));
    // The levels that were read stand.
    int levels = 0;
    // Walks down while a container has exactly one child. The cast gives null for a child that is
    // not a container, which ends the loop as an empty innermost window does. The bounds are wide
    // on purpose, because a level spans several nested elements and the exact count depends on how
    // they are tallied.
    for (const container* at = &target; at && at->get_item_count() == 1;
         at = dynamic_cast<const container*>(at->get_item_at_index(0)))
        ++levels;
    EXPECT_GT(levels, 10);
    EXPECT_LT(levels, 128);
}

}  // namespace
}  // namespace kelm::velg
