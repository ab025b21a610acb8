/*
 * Exercises the skin's table, its image store and the messages it logs. The fixture installs a
 * loader that notes each path and divisor and hands back a fake image, so what is on disk matters
 * by file name and presence, not content. A typical test writes the folder, loads it, then looks
 * images up by type, state and variant. Warnings for missing images come at lookup, not at
 * loading, so a log capture has to be alive before the lookup it judges.
 */
#include "kelm/gl/ui/velg/skin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "kelm/log.h"
#include "kelm/platform/clock.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::velg::test {
namespace {

// Every fake image file is 64 pixels square; its loaded size is that over the divisor.
class fake_image : public skin_image {
public:
    explicit fake_image(int divisor) : divisor_(divisor) {}
    // The size shows which divisor the loader was given: 4 makes 64 / 4 = 16 pixels square, 1
    // leaves 64.
    vec2i size() const override { return {64 / divisor_, 64 / divisor_}; }

private:
    int divisor_;
};

struct load_call {
    std::string path;
    int divisor;
};

class skin_test : public ::testing::Test {
protected:
    void SetUp() override {
        skin_.set_image_loader([this](const std::string& path, int divisor) -> std::unique_ptr<skin_image> {
            calls_.push_back({path, divisor});
            // The call is recorded before this, so a null stands for a file that was found and
            // tried but gave no image.
            if (path.ends_with("unreadable.png")) return nullptr;
            return std::make_unique<fake_image>(divisor);
        });
    }

    // A skin folder holding every file of the table except the named ones.
    void write_folder(const std::set<std::string>& left_out = {}) {
        // Some rows share a file, so a few names are written twice; opening the stream truncates
        // the file and the result is the same.
        for (const skin_table_row& row : skin_table()) {
            const std::string name(row.file_name);
            if (!left_out.contains(name)) std::ofstream(folder_.file(name)) << "png";
        }
    }
    void remove_file(const std::string& name) { std::remove(folder_.file(name).c_str()); }

    kelm::test::temp_dir folder_;
    skin skin_;
    std::vector<load_call> calls_;
};

TEST(skin_table_test, holds_375_rows_over_363_files_and_220_types_each_with_a_free_image) {
    std::set<std::pair<int, int>> keys;
    std::set<std::string_view> files;
    std::set<int> types;
    std::set<int> with_free;
    int hover = 0;
    int selected = 0;
    for (const skin_table_row& row : skin_table()) {
        // insert() reports false for a pair already in the set, so a duplicate row is named here,
        // and the size check below then counts the rows themselves.
        EXPECT_TRUE(keys.insert({row.skin_type, row.state}).second) << row.skin_type << " " << row.state;
        files.insert(row.file_name);
        types.insert(row.skin_type);
        if (row.state == skin_state_free) with_free.insert(row.skin_type);
        hover += row.state == skin_state_hover ? 1 : 0;
        selected += row.state == skin_state_selected ? 1 : 0;
        EXPECT_FALSE(is_imageless_skin_type(row.skin_type)) << row.skin_type;
    }
    EXPECT_EQ(keys.size(), 375u);
    EXPECT_EQ(files.size(), 363u);
    EXPECT_EQ(types.size(), 220u);
    // Hover and selected lookups fall back to the free image, which works only if each type has a
    // free row. The counts leave no room for another state: 220 free + 6 hover + 149 selected =
    // 375.
    EXPECT_EQ(with_free, types);
    EXPECT_EQ(hover, 6);
    EXPECT_EQ(selected, 149);
    EXPECT_FALSE(types.contains(123));  // list items draw without an image
}

TEST_F(skin_test, loads_every_row_from_the_folder_with_its_divisor) {
    write_folder();
    skin_.load_images(folder_.path());
    // One call per row, not per file: a file shared by two rows is loaded for each of them.
    ASSERT_EQ(calls_.size(), 375u);
    for (const load_call& call : calls_) {
        EXPECT_TRUE(call.path.starts_with(folder_.path() + "/")) << call.path;
        // The leading slash makes the whole file name match, not just its ending.
        EXPECT_EQ(call.divisor, call.path.ends_with("/grid_color.png") ? 1 : 4) << call.path;
    }
    EXPECT_EQ(skin_.get_folder(), folder_.path());
    // The colour grid is used at its pixel size, every other image at a quarter of it.
    EXPECT_EQ(skin_.get_texture(105, 1, 0).image->size(), (vec2i{64, 64}));
    EXPECT_EQ(skin_.get_texture(1, 1, 0).image->size(), (vec2i{16, 16}));
}

TEST_F(skin_test, hover_and_selected_fall_back_to_the_free_image) {
    write_folder();
    skin_.load_images(folder_.path());
    // The cases compare addresses, so a fallback must hand out the very image stored for the free
    // state, not a second one of equal size. No reload happens in between, which could replace it.
    const skin_image* free_check = skin_.get_texture(113, skin_state_free, 0).image;
    struct lookup_case {
        int type;
        int state;
        const skin_image* expected;
    };
    // The expected images are asked for by plain state number: 1 is free, 2 is hover, 3 is
    // selected.
    const lookup_case cases[] = {
        {113, skin_state_hover, free_check},                                          // free and selected only
        {113, skin_state_selected, skin_.get_texture(113, 3, 0).image},               // its own
        {41, skin_state_selected, skin_.get_texture(41, 1, 0).image},                 // free and hover only
        {41, skin_state_hover, skin_.get_texture(41, 2, 0).image},                    // its own
        {16, skin_state_hover, skin_.get_texture(16, 1, 0).image},                    // free only
    };
    for (const lookup_case& c : cases) {
        const skin_lookup found = skin_.get_texture(c.type, c.state, 0);
        EXPECT_TRUE(found.found) << c.type << " " << c.state;
        EXPECT_NE(found.image, nullptr);
        EXPECT_EQ(found.image, c.expected) << c.type << " " << c.state;
    }
    // Shows that type 41 has a hover image of its own; the case above would also hold if hover had
    // fallen back to free.
    EXPECT_NE(skin_.get_texture(41, 2, 0).image, skin_.get_texture(41, 1, 0).image);
    // A variant that is not there fails without falling back.
    EXPECT_FALSE(skin_.get_texture(113, skin_state_hover, 1).found);
}

TEST_F(skin_test, image_less_types_succeed_with_no_image_in_every_state) {
    // No folder is loaded here, so the answer follows from the type alone. A found lookup with a
    // null image means "draw nothing", and callers have to tell it from a failed one.
    for (const int type : {4, 5, 46, 54, 68, 137})
        for (const int state : {1, 2, 3}) {
            const kelm::test::log_capture log;
            const skin_lookup found = skin_.get_texture(type, state, 0);
            EXPECT_TRUE(found.found) << type;
            EXPECT_EQ(found.image, nullptr);
            EXPECT_TRUE(log.texts().empty());
        }
}

TEST_F(skin_test, a_missing_file_is_reported_once_when_first_asked_for_even_across_reloads) {
    write_folder({"error.png", "warning.png"});
    const kelm::test::log_capture log;
    skin_.load_images(folder_.path());
    EXPECT_TRUE(log.texts().empty()) << "nothing reported while loading";

    EXPECT_FALSE(skin_.get_texture(16, skin_state_free, 0).found);
    EXPECT_FALSE(skin_.get_texture(16, skin_state_free, 0).found);
    // Two lookups, one warning: the comparison is with the whole list, so a repeat would fail it.
    EXPECT_EQ(log.texts(log_level_warning), std::vector<std::string>{"Could not find texture for skin : 16 (error.png)"});

    // The reload must keep the memory of what was already reported: type 16 stays silent, type 18
    // gets its first warning.
    skin_.load_images(folder_.path());
    EXPECT_FALSE(skin_.get_texture(16, skin_state_free, 0).found);
    // Not asked for before the reload: its warning is still due.
    EXPECT_FALSE(skin_.get_texture(18, skin_state_free, 0).found);
    EXPECT_EQ(log.texts(log_level_warning),
              (std::vector<std::string>{"Could not find texture for skin : 16 (error.png)",
                                        "Could not find texture for skin : 18 (warning.png)"}));
}

TEST_F(skin_test, an_unreadable_file_leaves_its_image_out) {
    std::ofstream(folder_.file("unreadable.png")) << "x";
    const kelm::test::log_capture log;
    // The image is missing but the type is now registered, so the lookup below names the file
    // instead of calling the type unknown.
    skin_.load_image(folder_.file("unreadable.png"), 300, 1, 4);
    EXPECT_FALSE(skin_.get_texture(300, 1, 0).found);
    EXPECT_TRUE(log.contains("Could not find texture for skin : 300 (unreadable.png)", log_level_warning));
}

TEST_F(skin_test, a_reload_drops_the_images_of_files_that_went_away) {
    write_folder();
    skin_.load_images(folder_.path());
    // Has to hold first, or the failed lookup after the reload would prove nothing.
    ASSERT_TRUE(skin_.get_texture(119, 1, 0).found);
    remove_file("file.png");
    skin_.load_images(folder_.path());
    EXPECT_FALSE(skin_.get_texture(119, 1, 0).found);
    EXPECT_TRUE(skin_.get_texture(120, 1, 0).found);
}

TEST_F(skin_test, an_unknown_type_is_reported_at_most_every_ten_seconds_for_all_types) {
    // The clock stands still except for advance_ms, which makes the ten second limit testable to
    // the millisecond.
    platform::fake_clock clock(1000, 0);
    const kelm::test::log_capture log;
    const std::string note = "\n(Note: This issue may have been triggered several times.)";
    EXPECT_FALSE(skin_.get_texture(123, 1, 0).found);  // the first is always reported
    EXPECT_FALSE(skin_.get_texture(123, 2, 0).found);
    // At 9999 ms the limit still holds, and it is shared: the report for type 123 silences type
    // 999 as well.
    clock.advance_ms(9999);
    EXPECT_FALSE(skin_.get_texture(999, 1, 0).found);
    EXPECT_EQ(log.texts(log_level_warning),
              std::vector<std::string>{"Skin type 123 could not be found in the list of available skins!" + note});
    // 9999 + 1 = 10000 ms, the first moment at which a report is let through again.
    clock.advance_ms(1);
    EXPECT_FALSE(skin_.get_texture(999, 3, 0).found);
    EXPECT_EQ(log.texts(log_level_warning).size(), 2u);
    EXPECT_EQ(log.texts(log_level_warning).back(),
              "Skin type 999 could not be found in the list of available skins!" + note);
}

TEST_F(skin_test, replacing_a_stored_image_is_reported_and_a_null_one_ignored) {
    skin_.set_texture(std::make_unique<fake_image>(4), 300, 1, 0);
    const skin_image* first = skin_.get_texture(300, 1, 0).image;
    skin_.set_texture(nullptr, 300, 1, 0);
    EXPECT_EQ(skin_.get_texture(300, 1, 0).image, first);

    // Starts after the first image is stored, so the error can only come from the replacement.
    const kelm::test::log_capture log;
    skin_.set_texture(std::make_unique<fake_image>(1), 300, 1, 0);
    EXPECT_TRUE(log.contains("skin::set_texture : texture already exists", log_level_error));
    // Divisor 1 gives 64 pixels, so the new image is in place despite the error; the old one was
    // 16.
    EXPECT_EQ(skin_.get_texture(300, 1, 0).image->size(), (vec2i{64, 64}));
}

TEST_F(skin_test, without_a_loader_the_table_registers_but_nothing_loads) {
    write_folder();
    // A skin of its own, since SetUp has already given skin_ a loader.
    skin bare;
    bare.load_images(folder_.path());
    const kelm::test::log_capture log;
    EXPECT_FALSE(bare.get_texture(1, 1, 0).found);
    // The message knows the file name, so the row was registered although no image came of it.
    EXPECT_TRUE(log.contains("Could not find texture for skin : 1 (button_free.png)", log_level_warning));
}

TEST(skin_folder_test, is_kelm_skins_dir_when_set_else_skin_in_the_working_folder) {
    // Read before the variable is set below, so this holds only where the test run's own
    // environment leaves KELM_SKINS_DIR unset.
    EXPECT_EQ(default_skin_folder(), "./skin");
    const kelm::test::scoped_environment_variable named("KELM_SKINS_DIR", "/opt/look");
    EXPECT_EQ(default_skin_folder(), "/opt/look");
}

}  // namespace
}  // namespace kelm::velg::test
