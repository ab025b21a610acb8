// The product, version and project combos filled from installed products and a recent-choice
// list, on a headless toolkit.

#include "kelm/socket/gui/product_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/system/file_structure.h"
#include "kelm/system/system_folders.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/kelm/socket/gui/controller_gui_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using velg::combo_item;


// The fill functions are called directly with plain values, so no agent is involved. The front of
// the recent-choice list decides which product is shown; the version combo is filled from that
// product, and the version it ends up showing is written back into the list. The project combo
// follows the same front entry and also decides whether an extra row is visible. Two of the tests
// run through tables of cases on one set of widgets, so each case first puts the widgets into a
// state that the expected result differs from.
const product_version_info aurora_3 = gui_test::parsed_version("aurora_v_1_3_0_x64.exe");
const product_version_info aurora_1 = gui_test::parsed_version("aurora_v_1_1_0_x64.exe");
const product_version_info brell_5 = gui_test::parsed_version("brell_v_5_2_4_x64.exe");

// The aurora versions are stored highest first, so a combo in ascending order proves that the fill
// sorts them. brell has no projects, which gives the project combo its case without any.
installed_product_map installed() {
    installed_product_map made;
    made["aurora"] = {"aurora", {aurora_3, aurora_1}, {"alpha", "beta"}, "aurora"};
    made["brell"] = {"brell", {brell_5}, {}, "brell"};
    return made;
}

// Gives the entry that a product gets when it is chosen by name alone: it has no version yet,
// which is what makes the fill pick one.
product_version_info fresh(const std::string& product) {
    recent_product_list list;
    push_recent_product(list, product);
    return list.front();
}

std::string shown(const product_version_info& version) { return get_product_display_name(version); }

// The widgets are plain members that are never added to the toolkit. Google Test builds a new
// fixture for each test, so the combos start out empty every time.
class product_choice_test : public velg::test::velg_test {
protected:
    velg::combo products_{"Product", 1};
    velg::combo versions_{"Version", 2};
    velg::combo projects_{"Project", 3};
    velg::widget row_{"", 4, true, false, true, {0, 0}};
};

TEST_F(product_choice_test, the_combos_show_the_lists_front_and_the_list_follows_the_version_shown) {
    const std::vector<combo_item> products = {{"aurora", 1}, {"brell", 2}};
    // Ids count from 1 in the order shown, so aurora_1 has id 1 and aurora_3 id 2.
    const std::vector<combo_item> aurora_versions = {{shown(aurora_1), 1}, {shown(aurora_3), 2}};
    // Id 7 lies outside the ids a fill gives here, so finding it afterwards shows that the version
    // combo was not touched.
    const std::vector<combo_item> untouched = {{"before", 7}};
    // The fields up to local_target are the input; the rest is what the combos and the list must
    // hold afterwards.
    struct fill_case {
        const char* what;
        product_choice_variant variant;
        recent_product_list recent;
        product_version_info local_target;
        int product_id;
        std::vector<combo_item> versions;
        int version_id;
        recent_product_list recent_after;
    };
    const auto configuration = product_choice_variant::configuration;
    const auto uninstallation = product_choice_variant::uninstallation;
    // The two variants part when the list gives no usable product. With a target of brell_5 and
    // "gone" at the front, configuration selects brell (id 2) while uninstallation falls back to
    // the first product (id 1). With an empty list and a target, configuration just selects the
    // product, but uninstallation also fills the versions and puts the target into the list.
    const fill_case cases[] = {
        {"nothing chosen yet: the first product, versions left alone", configuration, {}, {}, 1, untouched, 7, {}},
        {"nothing chosen, the node's target names the product", configuration, {}, brell_5, 2, untouched, 7, {}},
        {"a product chosen just now takes its lowest version", configuration, {fresh("brell")}, {}, 2,
         {{shown(brell_5), 1}}, 1, {brell_5}},
        {"versions in ascending order, the chosen one selected", configuration, {aurora_3, brell_5}, {}, 1,
         aurora_versions, 2, {aurora_3, brell_5}},
        {"a version no longer installed gives way to the lowest", configuration,
         {gui_test::parsed_version("aurora_v_1_2_0_x64.exe")}, {}, 1, aurora_versions, 1, {aurora_1}},
        {"a product no longer installed: the node's target product", configuration, {fresh("gone")}, brell_5, 2,
         untouched, 7, {fresh("gone")}},
        {"uninstallation starts from the node's target", uninstallation, {}, aurora_3, 1, aurora_versions, 2,
         {aurora_3}},
        {"uninstallation without a target: the first product", uninstallation, {}, {}, 1, untouched, 7, {}},
        {"uninstallation of a product no longer installed: the first", uninstallation, {fresh("gone")}, brell_5, 1,
         untouched, 7, {fresh("gone")}},
    };
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the version combo gets its marker back. The product combo keeps the entries of the
        // case before, so the fill has to replace them: appending would give four entries instead
        // of two.
        versions_.clear();
        versions_.insert_item({"before", 7});
        versions_.select_id(7);
        // The fill changes the list it is given, so it works on a copy of the case's input.
        recent_product_list recent = c.recent;
        fill_product_combos(&products_, &versions_, recent, installed(), c.local_target, c.variant);
        EXPECT_EQ(products_.get_items(), products);
        EXPECT_EQ(products_.get_current_id(), c.product_id);
        EXPECT_EQ(versions_.get_items(), c.versions);
        EXPECT_EQ(versions_.get_current_id(), c.version_id);
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(recent.size(), c.recent_after.size());
        for (size_t k = 0; k < recent.size(); ++k) {
            EXPECT_EQ(recent[k].get_product_name(), c.recent_after[k].get_product_name()) << k;
            EXPECT_EQ(recent[k].get_version(), c.recent_after[k].get_version()) << k;
        }
    }
}

TEST_F(product_choice_test, missing_items_and_products_are_skipped) {
    // One list serves all three calls, so its missing version after the second call shows that
    // neither of the first two wrote to it.
    recent_product_list recent = {fresh("brell")};
    // The list names brell, which has a version to offer, yet without a product combo the version
    // combo is not filled either.
    fill_product_combos(nullptr, &versions_, recent, installed(), {}, product_choice_variant::configuration);
    EXPECT_EQ(versions_.get_item_count(), 0) << "no product combo: nothing filled";
    fill_product_combos(&products_, nullptr, recent, installed(), {}, product_choice_variant::configuration);
    EXPECT_EQ(products_.get_current_text(), "brell");
    EXPECT_FALSE(recent.front().has_version()) << "no version combo: the list stays";
    // The node's target is still brell_5, but a product that is not installed is not offered, even
    // when it is the target.
    fill_product_combos(&products_, &versions_, recent, {}, brell_5, product_choice_variant::configuration);
    EXPECT_EQ(products_.get_item_count(), 0);
    EXPECT_EQ(products_.get_current_index(), -1) << "no product installed: nothing selected";
}

TEST_F(product_choice_test, the_project_combo_offers_new_browse_and_the_products_projects) {
    // The two fixed entries have negative ids, which keeps them apart from the projects, numbered
    // from 1.
    const std::vector<combo_item> aurora_projects = {{"New...", -1}, {"Browse...", -2}, {"alpha", 1}, {"beta", 2}};
    struct project_case {
        const char* what;
        recent_product_list recent;
        std::string project;
        std::vector<combo_item> entries;
        std::optional<int> chosen;  // none: nothing selected
        bool row_shown;
    };
    // With aurora_3 in front, "beta" is found as id 2 and the row is hidden. "Beta" matches no
    // project, so "New..." (id -1) is selected and the row is shown. For a product that is not
    // installed even the two fixed entries are missing.
    const project_case cases[] = {
        {"a project of the product", {aurora_3}, "beta", aurora_projects, 2, false},
        {"a new project", {aurora_3}, "", aurora_projects, -1, true},
        {"names compare exactly", {aurora_3}, "Beta", aurora_projects, -1, true},
        {"a product without projects", {brell_5}, "beta", {{"New...", -1}, {"Browse...", -2}}, -1, true},
        {"a product no longer installed", {fresh("gone")}, "beta", {}, std::nullopt, true},
    };
    for (const project_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row starts in the opposite state, so the expected one can only come from the fill.
        row_.set_visible(!c.row_shown);
        fill_project_combo(&projects_, &row_, c.recent, installed(), c.project);
        EXPECT_EQ(projects_.get_items(), c.entries);
        // An empty combo is checked by index, because -1 as an id would mean "New..." while -1 as
        // an index means that nothing is selected.
        if (c.chosen)
            EXPECT_EQ(projects_.get_current_id(), *c.chosen);
        else
            EXPECT_EQ(projects_.get_current_index(), -1);
        EXPECT_EQ(row_.is_visible(), c.row_shown);
    }
    // Without a list's front nothing is known to fill: the combo and the row stay as they are.
    row_.set_visible(false);
    // The last case left the combo empty, so a count of 0 here means that not even "New..." and
    // "Browse..." were added.
    fill_project_combo(&projects_, &row_, {}, installed(), "");
    EXPECT_EQ(projects_.get_item_count(), 0);
    EXPECT_FALSE(row_.is_visible());
}

TEST_F(product_choice_test, the_file_dialogs_buttons_send_the_template_back) {
    // This event is the template: both buttons must send its id back, and b_value tells the
    // confirming button from Cancel. The 5 is there to show that the other values travel along.
    velg::event chosen(velg::type_id::button, 4043);
    chosen.event_type = velg::event_kind::action;
    chosen.i_value = 5;
    test::temp_dir folder;
    show_velg_file_dialog(chosen, {{"Executable files (*.exe)", {"*.exe"}}}, folder.path(), velg::mode_open_file,
                          "Select Installer Path", "Select Installer", true);
    ASSERT_EQ(ui().get_pop_ups().size(), 1u);
    // The cast gives null for a pop-up of another type, hence the check before the dialog is used.
    auto* dialog = dynamic_cast<velg::file_dialog*>(ui().get_pop_ups().back());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->get_title(), "Select Installer Path");
    EXPECT_TRUE(dialog->is_modal());
    // Both sides are compared in normalized form, since the temporary folder's path may be spelled
    // differently.
    EXPECT_EQ(dialog->get_current_folder()->get_full_path(), velg::file_dialog::normalize_path(folder.path()));
    EXPECT_EQ(dialog->get_filters().size(), 1u);
    const velg::message_box_button& confirm = dialog->get_button(0);
    EXPECT_EQ(confirm.caption_, "Select Installer");
    EXPECT_EQ(confirm.event_.id, 4043);
    EXPECT_EQ(confirm.event_.i_value, 5);
    EXPECT_TRUE(confirm.event_.b_value);
    // 0x0D and 0x1B are the key codes of Return and Escape.
    EXPECT_EQ(confirm.shortcut_key_, 0x0D);
    const velg::message_box_button& cancel = dialog->get_button(1);
    EXPECT_EQ(cancel.caption_, "Cancel");
    EXPECT_EQ(cancel.event_.id, 4043);
    EXPECT_FALSE(cancel.event_.b_value);
    EXPECT_EQ(cancel.shortcut_key_, 0x1B);
    EXPECT_TRUE(dialog->get_button(2).caption_.empty()) << "the extra button is for several files only";
    EXPECT_TRUE(dialog->get_file_name_field()->get_drop_down_widget() != nullptr) << "the name list is open";

    show_select_project_dialog(4042);
    // The first dialog is still open, so the new one is taken from the end of the pop-up list.
    auto* folders = dynamic_cast<velg::file_dialog*>(ui().get_pop_ups().back());
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(folders->get_title(), "Select Project Path");
    EXPECT_EQ(folders->get_mode(), velg::mode_select_folder);
    // A dialog that selects folders has no file patterns to offer.
    EXPECT_TRUE(folders->get_filters().empty());
    EXPECT_EQ(folders->get_current_folder()->get_full_path(),
              velg::file_dialog::normalize_path(system::get_current_directory()));
    EXPECT_EQ(folders->get_button(0).caption_, "Select Project");
    EXPECT_EQ(folders->get_button(0).event_.id, 4042);
    EXPECT_NE(folders->get_button(0).event_.event_type, -1) << "an event without a kind is never sent";
}

}  // namespace
}  // namespace kelm::socket
