// The skin images the build drew: every file of the table is there, at four times its size of
// use, not blank, and loads into the skin; two contact sheets show them for a human look.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "kelm/gl/picture.h"
#include "kelm/gl/ui/velg/skin.h"
#include "tests/support/test_paths.h"

namespace kelm::velg::test {
namespace {

// The suite's set-up and the skin under test both load from this folder, so the two tests judge
// the same files.
const std::string skin_folder = kelm::test::skin_dir();

// What the skin needs of an image here: its size over the divisor.
class picture_image : public skin_image {
public:
    // Integer division drops a remainder, so the size is exact just where the divisor divides the
    // pixels: 192 by 80 over 4 gives 48 by 20.
    picture_image(vec2i pixels, int divisor) : size_{pixels.x / divisor, pixels.y / divisor} {}
    vec2i size() const override { return size_; }

private:
    vec2i size_;
};

// The pictures are decoded once for the suite and shared by its tests, which only read them; a
// test that changed the map would affect those run after it.
class skin_images_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const skin_table_row& row : skin_table()) {
            const std::string name(row.file_name);
            // A file name can stand in more than one row; once loaded it is not decoded again.
            if (pictures_.contains(name)) continue;
            gl::picture_rgba& picture = pictures_[name];
            // The picture is loaded in place in the map, so a failed load must take its empty
            // entry out again: a name in the map then means a picture that loaded, and the first
            // test can report the missing one by name.
            if (!gl::picture::load_png(skin_folder + "/" + name, picture, false)) pictures_.erase(name);
        }
    }
    static void TearDownTestSuite() { pictures_.clear(); }

    // The folder lies under the current directory, so where the sheets end up depends on where the
    // test is started. An existing folder is kept; one that can't be created throws and fails the
    // test.
    static std::filesystem::path output_folder() {
        const auto folder = std::filesystem::current_path() / "screenshots" / "skin_images_test";
        std::filesystem::create_directories(folder);
        return folder;
    }

    static std::map<std::string, gl::picture_rgba> pictures_;
};

std::map<std::string, gl::picture_rgba> skin_images_test::pictures_;

TEST_F(skin_images_test, every_file_of_the_table_is_drawn_at_four_times_its_size_and_is_not_blank) {
    for (const skin_table_row& row : skin_table()) {
        const std::string name(row.file_name);
        ASSERT_TRUE(pictures_.contains(name)) << name;
        const gl::picture_rgba& picture = pictures_.at(name);
        // The generator gives its canvas this same value as pixels per unit, so a file it drew
        // divides without a remainder in both directions.
        const int divisor = skin_scale_divisor(row, 4);
        EXPECT_EQ(picture.width() % divisor, 0) << name;
        EXPECT_EQ(picture.height() % divisor, 0) << name;
        // 8 units is the smallest size of use the generator hands out.
        EXPECT_GE(picture.width() / divisor, 8) << name;
        // Counts the pixels with any alpha at all, so a faint shadow counts as much as solid ink.
        int covered = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) covered += picture.pixel(x, y)[3] > 0 ? 1 : 0;
        // The transparent image must stay fully clear; the others need more than a twentieth of
        // their pixels covered. A 64 by 64 file has 4096 pixels, so at least 205 must show.
        if (name == "transparent.png")
            EXPECT_EQ(covered, 0);
        else
            EXPECT_GT(covered, picture.width() * picture.height() / 20) << name << " is nearly empty";
    }
}

TEST_F(skin_images_test, the_skin_loads_them_all_at_their_size_of_use) {
    skin loaded;
    // The loader passes on just the size and lets the decoded pixels go, as the test asks the skin
    // for nothing else. A null result stands for a file that did not load.
    loaded.set_image_loader([](const std::string& path, int divisor) -> std::unique_ptr<skin_image> {
        gl::picture_rgba picture;
        if (!gl::picture::load_png(path, picture, false)) return nullptr;
        return std::make_unique<picture_image>(vec2i{picture.width(), picture.height()}, divisor);
    });
    loaded.load_images(skin_folder);
    // The assertion ends the test at the first missing texture, before the lines below reach
    // through an image pointer.
    for (const skin_table_row& row : skin_table())
        ASSERT_TRUE(loaded.get_texture(row.skin_type, row.state, 0).found) << row.file_name;
    EXPECT_EQ(loaded.get_texture(1, 1, 0).image->size(), (vec2i{48, 20}));    // three-slice button
    EXPECT_EQ(loaded.get_texture(7, 1, 0).image->size(), (vec2i{64, 16}));    // title bar
    EXPECT_EQ(loaded.get_texture(12, 1, 0).image->size(), (vec2i{16, 16}));   // close button
    EXPECT_EQ(loaded.get_texture(105, 1, 0).image->size(), (vec2i{192, 128}));  // used at its pixel size
}

// Lays the images out in rows over the dark ground the GUI uses; `shrink` 4 shows them at
// their size of use (box filtered), 1 at their file size.
gl::picture_rgb contact_sheet(const std::map<std::string, gl::picture_rgba>& pictures, int shrink, int cell,
                              int columns) {
    // Rounds up, so a part-filled last row gets its place: 363 pictures in 20 columns need 19
    // rows.
    const int rows = static_cast<int>((pictures.size() + columns - 1) / columns);
    gl::picture_rgb sheet;
    sheet.resize(columns * cell, rows * cell);
    const unsigned char ground[3] = {36, 37, 40};
    // The ground must be there before the images, which are blended with what the sheet already
    // holds.
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) std::copy(ground, ground + 3, sheet.pixel(x, y));
    int index = 0;
    for (const auto& [name, picture] : pictures) {
        // The colour grid is used at its pixel size, so it is not shrunk even when the others are.
        const int k = name == "grid_color.png" ? 1 : shrink;
        // Whatever is larger than the cell less a 2-pixel margin on each side is cropped to its
        // top left part, not scaled: the 192 by 128 grid shows 52 by 52 pixels in a 56-pixel cell.
        const int w = std::min(picture.width() / k, cell - 4);
        const int h = std::min(picture.height() / k, cell - 4);
        const int left = (index % columns) * cell + (cell - w) / 2;
        const int top = (index / columns) * cell + (cell - h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Colours are summed weighted by their alpha, so the hidden colour of clear pixels
                // doesn't bleed into the edges of a shrunk image.
                double sum[4] = {0, 0, 0, 0};
                for (int sy = 0; sy < k; ++sy)
                    for (int sx = 0; sx < k; ++sx) {
                        const uint8_t* p = picture.pixel(x * k + sx, y * k + sy);
                        const double a = p[3] / 255.0;
                        for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
                        sum[3] += a;
                    }
                // Rows go in bottom up: save_png writes the last row first.
                uint8_t* out = sheet.pixel(left + x, sheet.height() - 1 - (top + y));
                // The mean alpha of the block: with k at 4 and 8 of the 16 pixels opaque it is
                // 0.5, and half of the ground stays visible.
                const double a = sum[3] / (k * k);
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<uint8_t>(std::clamp(sum[c] / (k * k) + out[c] * (1 - a), 0.0, 255.0));
            }
        ++index;
    }
    return sheet;
}

// The images the toolkit's own drawing shows.
std::map<std::string, gl::picture_rgba> shown_by_the_toolkit(const std::map<std::string, gl::picture_rgba>& all) {
    const char* names[] = {"button_free.png", "button_hover.png", "button_selected.png",
                           "widget_bar_rectangle_free.png", "widget_bar_rectangle_selected.png",
                           "widget_bar_round_free.png", "widget_minimize_free.png", "widget_minimize_selected.png",
                           "widget_maximize_free.png", "widget_close_free.png", "widget_close_selected.png",
                           "widget_pin_free.png", "unfold_on.png", "unfold_off.png", "help_icon.png",
                           "widget_scroll.png", "widget_scroll_selected.png", "skin_check.png",
                           "skin_check_selected.png", "up_arrow.png", "down_arrow.png", "left_arrow.png",
                           "right_arrow.png", "up_free.png", "left_free.png", "right_selected.png",
                           "scroll_left_free.png", "scroll_right_free.png", "new_tab_free.png", "resize_free.png",
                           "resize_hover.png", "file.png", "folder.png", "folder_selected.png", "new_folder.png",
                           "star.png", "star_selected.png", "search_free.png", "search_mouse_over.png",
                           "search_selected.png", "cancel_search_free.png", "cancel_search_mouse_over.png"};
    std::map<std::string, gl::picture_rgba> shown;
    // A name that did not load makes at() throw, which fails the test instead of leaving a gap in
    // the sheet.
    for (const char* name : names) shown[name] = all.at(name);
    return shown;
}

TEST_F(skin_images_test, contact_sheets_show_every_image) {
    EXPECT_TRUE(gl::picture::save_png((output_folder() / "shown_by_the_toolkit.png").string(),
                                      contact_sheet(shown_by_the_toolkit(pictures_), 1, 200, 8)));
    // The exact count must follow the table when files are added or removed. It is checked after
    // the first sheet is saved, so a wrong count still leaves that one to look at.
    ASSERT_EQ(pictures_.size(), 363u);
    EXPECT_TRUE(gl::picture::save_png((output_folder() / "skin_at_size_of_use.png").string(),
                                      contact_sheet(pictures_, 4, 56, 20)));
    EXPECT_TRUE(gl::picture::save_png((output_folder() / "skin_at_file_size.png").string(),
                                      contact_sheet(pictures_, 1, 200, 20)));
}

}  // namespace
}  // namespace kelm::velg::test
