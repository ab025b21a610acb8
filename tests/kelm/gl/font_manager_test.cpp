// Fonts from real faces: descriptions and files, measuring, equal-width digits, shortening,
// UTF-8 text, a face that cannot be had, and text drawn into a framebuffer.
#include "kelm/gl/font_manager.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "kelm/log.h"
#include "tests/kelm/gl/drawing_fixture.h"
#include "tests/kelm/gl/text_program.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

namespace fs = std::filesystem;

// The box of the pixels whose alpha passes one half, in target pixels from the top left.
struct pixel_box {
    // The starting box is inside out, so the first covered pixel sets all four sides through min
    // and max, and a right side still at -1 means that none was found.
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// Reads through glReadPixels one pixel at a time, so the target must still be alive and bound. The
// sides are inclusive: a single pixel at (3, 4) gives left = right = 3 and top = bottom = 4.
pixel_box covered_box(const test::draw_target& target) {
    pixel_box box;
    for (int32_t y = 0; y < target.height(); ++y)
        for (int32_t x = 0; x < target.width(); ++x)
            if (target.pixel(x, y)[3] > 128) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class font_manager_test : public test::gl_drawing_test {
protected:
    void SetUp() override {
        gl_drawing_test::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the set-up would carry on with no context.
        if (HasFatalFailure()) return;
        // Its own: ctest runs each case in a process of its own, side by side in one folder.
        folder = fs::current_path() / ("font_manager_test_" + std::to_string(::getpid()));
        fs::create_directories(folder / "fonts");
        // Tests put their own faces in this folder, and names such as "fonts/x.otf" are resolved
        // against it.
        font_manager::instance().set_font_folder(folder.string());
    }
    void TearDown() override {
        // The manager is shared by the whole process, so both folders are put back; a later test
        // would otherwise look for its faces in a deleted directory.
        font_manager::instance().set_font_folder("");
        font_manager::instance().set_system_font_folder("/usr/share/fonts/truetype");
        fs::remove_all(folder);
        // The base comes last but still runs while window_ exists, so the pooled textures are
        // released before their context goes.
        gl_drawing_test::TearDown();
    }

    fs::path folder;
    font_manager& fonts = font_manager::instance();
};

TEST_F(font_manager_test, a_size_is_made_at_32_and_scaled_and_each_size_has_its_own_entry_over_one_atlas) {
    EXPECT_EQ(fonts.font_path("arial"), "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    font* sixteen = fonts.get_font({"arial", 16});
    font* twelve = fonts.get_font({"arial", 12});
    ASSERT_NE(sixteen, nullptr);
    ASSERT_NE(twelve, nullptr);
    EXPECT_NE(sixteen, twelve);
    // The face is rendered at 32 and the scale makes up the rest: 16 / 32 = 0.5 and 12 / 32 =
    // 0.375. That is why the two entries differ as pointers yet can share an atlas.
    EXPECT_EQ(sixteen->description(), (font_description{"arial", 32, 0.5f, true}));
    EXPECT_EQ(twelve->description().scale, 0.375f);
    EXPECT_EQ(fonts.get_font({"arial", 16}), sixteen);
    EXPECT_NE(sixteen->atlas_name(), 0u);
    EXPECT_EQ(twelve->atlas_name(), sixteen->atlas_name());  // one rendering of the face serves both
    EXPECT_EQ(sixteen->atlas_width() % 16, 0u);
}

TEST_F(font_manager_test, a_family_with_a_font_extension_is_a_file_name_looked_up_in_the_font_folder_first) {
    // The copied face is a TrueType file under an .otf name: the extension only marks the family
    // as a file name and need not match the contents.
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "fonts" / "x.otf");
    EXPECT_EQ(fonts.font_path("fonts/x.otf"), (folder / "fonts" / "x.otf").string());
    EXPECT_NE(fonts.get_font({"fonts/x.otf", 20}), nullptr);
    // Unknown families fall back to DejaVu Sans.
    EXPECT_EQ(fonts.font_path("no_such_family"), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

TEST_F(font_manager_test, an_alias_whose_face_is_not_installed_falls_back_to_the_next_installed_face) {
    // Links to real faces are added here one by one, which changes what counts as installed
    // without touching the system's own folder.
    const fs::path system = folder / "system";
    const fs::path real = "/usr/share/fonts/truetype";
    fs::create_directories(system / "dejavu");
    fs::create_symlink(real / "dejavu" / "DejaVuSans.ttf", system / "dejavu" / "DejaVuSans.ttf");
    fonts.set_system_font_folder(system.string());
    const std::string dejavu = (system / "dejavu" / "DejaVuSans.ttf").string();
    const std::string sans = (system / "liberation" / "LiberationSans-Regular.ttf").string();
    // Only DejaVu Sans is installed: every alias lands there, and the face loads.
    for (const char* family : {"arial", "default_font", "arialbd", "cour", "times"})
        EXPECT_EQ(fonts.font_path(family), dejavu) << family;
    const font* times = fonts.get_font({"times", 16});
    ASSERT_NE(times, nullptr);
    EXPECT_NE(times->atlas_name(), 0u);
    // With Liberation Sans as well, the aliases without their own face take it, not DejaVu.
    fs::create_directories(system / "liberation");
    // The folder is not set again after this link appears, so font_path has to notice the new file
    // by itself; an answer remembered from the first loop would still name DejaVu.
    fs::create_symlink(real / "liberation" / "LiberationSans-Regular.ttf", sans);
    // ARIALBD in capitals must resolve as well, so the case of an alias does not matter.
    for (const char* family : {"arial", "default_font", "ARIALBD", "cour", "times"})
        EXPECT_EQ(fonts.font_path(family), sans) << family;
    fs::create_symlink(real / "liberation" / "LiberationSans-Bold.ttf", system / "liberation" / "LiberationSans-Bold.ttf");
    EXPECT_EQ(fonts.font_path("arialbd"), (system / "liberation" / "LiberationSans-Bold.ttf").string());
    // Nothing installed at all: the path names DejaVu Sans and the font cannot be had.
    fonts.set_system_font_folder((folder / "empty").string());
    // This test has not asked get_font for "cour" before, so no font it loaded earlier can answer
    // in place of the missing face.
    EXPECT_EQ(fonts.get_font({"cour", 16}), nullptr);
}

TEST_F(font_manager_test, texts_measure_by_truncated_advances_and_all_digits_measure_alike) {
    const font_description description{"arial", 16};
    const font* face = fonts.get_font(description);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(fonts.get_text_width("", description), 0);
    const float advance = face->glyph('W').advance;
    // The advance is cut to a whole number at size 32 before scaling, and the product is cut
    // again: an advance of 30.9 would count as 30 and measure 15.
    EXPECT_EQ(fonts.get_text_width("W", description), static_cast<int32_t>(std::trunc(advance) * 0.5f));
    EXPECT_EQ(fonts.get_text_height(description), static_cast<int32_t>(static_cast<float>(face->line_height()) * 0.5f));
    for (char digit = '0'; digit <= '9'; ++digit)
        EXPECT_EQ(face->glyph(static_cast<uint8_t>(digit)).advance, face->glyph('0').advance) << digit;
    // With equal digit advances a number's width depends on how many digits it has, not on which.
    // The next check shows that letters keep their own widths.
    EXPECT_EQ(fonts.get_text_width("1111", description), fonts.get_text_width("8888", description));
    EXPECT_GT(fonts.get_text_width("WWWW", description), fonts.get_text_width("iiii", description));
}

TEST_F(font_manager_test, utf8_text_measures_by_its_characters_and_is_never_cut_inside_one) {
    const font_description description{"arial", 16};
    // "é" is one character of the Windows-1252 set (0xE9), "€" another (0x80).
    EXPECT_EQ(atlas_codes("\xc3\xa9\xe2\x82\xac"), (std::vector<uint8_t>{0xE9, 0x80}));
    EXPECT_EQ(atlas_codes("a\xff"), (std::vector<uint8_t>{'a', 0xFF}));  // invalid bytes stand for themselves
    EXPECT_EQ(atlas_codes("\xe4\xb8\xad"), (std::vector<uint8_t>{'?'}));  // outside the set
    // Six characters of two bytes each, twelve bytes in all.
    const std::string accents = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";
    std::string result;
    int32_t width = 0;
    // One pixel less than the full width is enough to force a cut.
    EXPECT_TRUE(fonts.fit_text(accents, fonts.get_text_width(accents, description) - 1, description, result, width, "."));
    ASSERT_GE(result.size(), 3u);
    EXPECT_EQ(result.back(), '.');
    // Without the one-byte suffix the length must be even, as in four characters and a dot: 9 - 1
    // = 8. An odd rest would mean a lone 0xC3 lead byte was left behind.
    EXPECT_EQ((result.size() - 1) % 2, 0u) << "a sequence was split";
}

TEST_F(font_manager_test, fit_text_keeps_what_fits_shortens_with_the_suffix_or_gives_up) {
    const font_description description{"arial", 16};
    std::string result;
    int32_t width = -1;
    const int32_t full = fonts.get_text_width("abcdef", description);
    // The result tells whether the text had to be changed: false means it fits as it is, and a
    // width exactly equal to the limit still fits.
    EXPECT_FALSE(fonts.fit_text("abcdef", full, description, result, width, "..."));
    EXPECT_EQ(result, "abcdef");
    EXPECT_EQ(width, full);

    // Room for the suffix alone is not enough: the text is given up as empty with width 0, not
    // shown as bare dots.
    EXPECT_TRUE(fonts.fit_text("abcdef", fonts.get_text_width("...", description), description, result, width, "..."));
    EXPECT_EQ(result, "");
    EXPECT_EQ(width, 0);

    EXPECT_TRUE(fonts.fit_text("abcdef", full - 1, description, result, width, "..."));
    EXPECT_EQ(result.substr(result.size() - 3), "...");
    // At least one letter has to go; adding the suffix to the whole text would make it wider than
    // the limit it already exceeds.
    EXPECT_LT(result.size(), std::string("abcdef...").size());
    EXPECT_LE(width, full - 1);
}

TEST_F(font_manager_test, a_face_that_cannot_be_opened_gives_empty_results_and_is_not_probed_again) {
    // The family "broken" is found as broken.ttf in the font folder. Were it treated as an unknown
    // family it would fall back to DejaVu Sans and load, and the checks below would fail.
    kelm::test::write_file((folder / "broken.ttf").string(), "not a font");
    const font_description broken{"broken", 16};
    EXPECT_EQ(fonts.get_font(broken), nullptr);
    EXPECT_EQ(fonts.get_text_width("abc", broken), 0);
    EXPECT_EQ(fonts.get_text_height(broken), 0);
    // Both outputs start with stale values, so the checks below prove that a failing call clears
    // them instead of leaving them alone.
    std::string result = "old";
    int32_t width = 5;
    EXPECT_TRUE(fonts.fit_text("abc", 100, broken, result, width, "..."));
    EXPECT_EQ(result, "");
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(fonts.draw_text("abc", 0, 0, broken, 0).empty());
    // Repaired, the file is still not read again: the failure stands for the run.
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "broken.ttf",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(fonts.get_font(broken), nullptr);
}

// Contexts share no textures: a window of its own draws the face with its own atlas.
TEST_F(font_manager_test, a_second_context_draws_text_with_an_atlas_of_its_own) {
    const font_description description{"arial", 24};
    // Asking for the font here makes the atlas in the fixture's context first, so the second
    // window meets a manager that already holds one.
    const uint32_t first_atlas = fonts.get_font(description)->atlas_name();
    ASSERT_NE(first_atlas, 0u);
    gl_window second("kestrix second context", 60, 60, 64, 48, platform::ws_popup, true);
    second.create_context(true, 0, true);
    ASSERT_NE(second.context().native_context(), nullptr);
    // Names are handed out per context, so the two atlases may well have the same number and
    // comparing names would prove nothing. glIsTexture asks the current context whether the name
    // is a texture there.
    EXPECT_EQ(glIsTexture(fonts.get_font(description)->atlas_name()), GL_TRUE);
    // Created only now because GL programs, like textures, belong to the context that is current;
    // the target below follows for the same reason.
    test::text_program program;
    ASSERT_TRUE(program.is_loaded());
    test::draw_target target(200, 60);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    fonts.draw_text("Kestrix", 10, 10, description, 0);
    glDisable(GL_BLEND);
    target.save("text_second_context");
    EXPECT_FALSE(covered_box(target).empty());
}

TEST_F(font_manager_test, drawn_text_covers_the_box_its_measures_and_anchor_give) {
    test::text_program program;
    ASSERT_TRUE(program.is_loaded());
    const font_description description{"arial", 24};
    const std::string text = "Kestrix 2048";
    const int32_t w = fonts.get_text_width(text, description);
    const int32_t h = fonts.get_text_height(description);
    {
        // The block ends this target before the next is made, so its projection, viewport and
        // framebuffer binding are undone first.
        test::draw_target target(200, 60);
        glEnable(GL_BLEND);
        // The blend factors apply to alpha too: on a cleared target a fragment of alpha a is
        // stored as a * a. An alpha of 0.7 becomes about 125 and misses the box's threshold of
        // 128, while 0.75 becomes about 143 and counts, so faint glyph edges fall outside the box.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        const font_text drawn = fonts.draw_text(text, 10, 10, description, 0);
        glDisable(GL_BLEND);
        target.save("text_anchor_0");
        // The text is plain ASCII, so characters and bytes agree; accented text would have fewer
        // characters than size().
        EXPECT_EQ(drawn.characters, text.size());
        const pixel_box box = covered_box(target);
        ASSERT_FALSE(box.empty());
        EXPECT_GE(box.left, 10);
        // The first and last glyphs need not fill their advances, so the ink may start up to 4
        // pixels late and end up to 6 early, but it may not leave the measured width.
        EXPECT_LE(box.left, 14);
        EXPECT_LE(box.right, 10 + w);
        EXPECT_GE(box.right, 10 + w - 6);
        EXPECT_GE(box.top, 10);
        EXPECT_LE(box.bottom, 10 + h);
    }
    {
        // Anchor 4 centres the text on x and moves it down by half its height.
        test::draw_target target(200, 60);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 0.8f, 0.2f, 1);
        fonts.draw_text(text, 100, 30, description, 4);
        glDisable(GL_BLEND);
        target.save("text_anchor_4");
        const pixel_box box = covered_box(target);
        ASSERT_FALSE(box.empty());
        // The ink's middle can differ from the measured middle because side bearings are unequal,
        // hence the tolerance of 4 pixels.
        EXPECT_NEAR((box.left + box.right) / 2.0, 100.0, 4.0);
        EXPECT_GE(box.top, 30 - h / 2);
        // h / 2 drops the half of an odd height: with h = 27 it is 13, and the added 1 allows rows
        // 17 to 44.
        EXPECT_LE(box.bottom, 30 + h / 2 + 1);
    }
}

}  // namespace
}  // namespace kelm::gl
