// PNG files into RGBA pictures and RGB pictures into PNG files: colour types and depths,
// transparency, gamma, flipping, damaged and oversized files, and safe writing.
#include "kelm/gl/picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <string>

#include "kelm/log.h"
#include "tests/kelm/gl/png_writer.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

namespace fs = std::filesystem;
using pixel4 = std::array<int, 4>;

// The bytes widen to int, so a pixel compares with a plain list of numbers and a failed check
// prints numbers, not characters.
pixel4 at(const picture_rgba& picture, int32_t x, int32_t y) {
    const uint8_t* p = picture.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Gives each test a folder of its own, named after the test, under the working directory. Tests of
// different names can therefore run side by side and use the same file names.
class picture_test : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::current_path() / (std::string("picture_test_") +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    // Runs after failed assertions too, so the files of a failed test are gone as well.
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    // Writes the fixture and returns its path, so a test can make and load a file in one
    // expression. The check is an EXPECT because the ASSERT macros return without a value and
    // cannot stand in a function that returns a string.
    std::string written(const std::string& name, const test::png_fixture& image) const {
        EXPECT_TRUE(test::write_png(path(name), image));
        return path(name);
    }

    fs::path folder;
    // Made anew with the fixture for each test, so a message found in it comes from the running
    // test.
    kelm::test::log_capture log;
};

TEST_F(picture_test, every_colour_type_loads_as_8_bit_rgba) {
    picture_rgba picture;
    // A palette with a transparency chunk: its transparent entry becomes transparent black.
    ASSERT_TRUE(picture::load_png(
        written("palette.png", {.width = 2, .height = 1, .color_type = PNG_COLOR_TYPE_PALETTE, .rows = {0, 1},
                                .palette = {{255, 0, 0}, {0, 0, 255}}, .transparency = {255, 0}}),
        picture, false));
    // The rows hold palette indices, one byte each at depth 8. Index 0 is red with alpha 255.
    EXPECT_EQ(at(picture, 0, 0), (pixel4{255, 0, 0, 255}));
    // Index 1 is blue with alpha 0, and its blue must not survive the load.
    EXPECT_EQ(at(picture, 1, 0), (pixel4{0, 0, 0, 0}));
    // 16-bit gray: R = G = B from the high byte, opaque.
    ASSERT_TRUE(picture::load_png(written("gray16.png", {.width = 1, .height = 1, .bit_depth = 16,
                                                         .color_type = PNG_COLOR_TYPE_GRAY, .rows = {0x80, 0x40}}),
                                  picture, false));
    // PNG stores 16-bit samples high byte first, so the two bytes are the single sample 0x8040.
    EXPECT_EQ(at(picture, 0, 0), (pixel4{0x80, 0x80, 0x80, 255}));
    // 2-bit gray is expanded.
    ASSERT_TRUE(picture::load_png(written("gray2.png", {.width = 4, .height = 1, .bit_depth = 2,
                                                        .color_type = PNG_COLOR_TYPE_GRAY, .rows = {0x1B}}),
                                  picture, false));
    // 0x1B is 00 01 10 11 in binary, the leftmost pixel in the high bits: samples 0, 1, 2, 3.
    // Expansion to 8 bits multiplies by 85, so the first becomes 0 and the last 3 * 85 = 255.
    EXPECT_EQ(at(picture, 0, 0), (pixel4{0, 0, 0, 255}));
    EXPECT_EQ(at(picture, 3, 0), (pixel4{255, 255, 255, 255}));
    // RGBA keeps its alpha, and colour under alpha 0 is dropped.
    ASSERT_TRUE(picture::load_png(written("rgba.png", {.width = 2, .height = 1, .color_type = PNG_COLOR_TYPE_RGBA,
                                                       .rows = {10, 20, 30, 40, 50, 60, 70, 0}}),
                                  picture, false));
    // With alpha 40 the colour stays 10, 20, 30: it is not multiplied by alpha.
    EXPECT_EQ(at(picture, 0, 0), (pixel4{10, 20, 30, 40}));
    EXPECT_EQ(at(picture, 1, 0), (pixel4{0, 0, 0, 0}));
}

TEST_F(picture_test, rgb_loads_opaque_and_flip_puts_the_first_image_row_last) {
    const std::string file = written("rgb.png", {.width = 1, .height = 2, .rows = {255, 0, 0, 0, 0, 255}});
    picture_rgba upright;
    picture_rgba flipped;
    ASSERT_TRUE(picture::load_png(file, upright, false));
    ASSERT_TRUE(picture::load_png(file, flipped, true));
    EXPECT_EQ(at(upright, 0, 0), (pixel4{255, 0, 0, 255}));
    EXPECT_EQ(at(upright, 0, 1), (pixel4{0, 0, 255, 255}));
    EXPECT_EQ(at(flipped, 0, 0), (pixel4{0, 0, 255, 255}));
    EXPECT_EQ(at(flipped, 0, 1), (pixel4{255, 0, 0, 255}));
}

TEST_F(picture_test, unusable_files_are_refused_with_their_messages_and_short_paths_silently) {
    picture_rgba picture;
    // The 3 × 3 size is a marker: a refused load must leave it alone.
    ASSERT_TRUE(picture.resize(3, 3));
    kelm::test::write_file(path("text.png"), "this is not a picture");
    EXPECT_FALSE(picture::load_png(path("text.png"), picture, false));
    EXPECT_TRUE(log.contains("PNG error: \nnot a valid PNG file : " + path("text.png"), log_level_error));
    EXPECT_EQ(picture.width(), 3);  // untouched

    // A file cut short inside its pixel data.
    const std::string whole = written("whole.png", {.width = 64, .height = 64, .rows = std::vector<uint8_t>(64 * 64 * 3, 7)});
    // The signature takes 8 bytes, the IHDR chunk 25, and the length and type of the IDAT chunk 8.
    // Byte 60 therefore falls 19 bytes into the compressed pixels, behind a header that is still
    // whole.
    const std::string cut = kelm::test::read_file(whole).substr(0, 60);
    kelm::test::write_file(path("cut.png"), cut);
    EXPECT_FALSE(picture::load_png(path("cut.png"), picture, false));
    EXPECT_TRUE(log.contains("PNG CRC error in file : " + path("cut.png"), log_level_error));

    // The refusals above have logged errors already, so silence is shown by a count that does not
    // grow.
    const size_t errors = log.texts(log_level_error).size();
    EXPECT_FALSE(picture::load_png("ab", picture, false));
    EXPECT_FALSE(picture::load_png(path("missing.png"), picture, false));
    EXPECT_EQ(log.texts(log_level_error).size(), errors);
}

TEST_F(picture_test, an_image_beyond_the_texture_limit_is_refused_before_its_pixels_are_allocated) {
    // 40000 × 40000 RGBA would be 6 GB (and 40000² × 4 overflows 32 bits); only the header is read.
    const std::string file = written("huge.png", {.width = 40000, .height = 1, .rows = std::vector<uint8_t>(40000 * 3, 1)});
    std::string bytes = kelm::test::read_file(file);
    // After the 8-byte signature come the chunk's length and type, 4 bytes each, so the width lies
    // at bytes 16 to 19 and the height at 20 to 23.
    bytes[20] = bytes[16];  // height := width, the header's CRC now wrong: make libpng accept it
    bytes[21] = bytes[17];
    bytes[22] = bytes[18];
    bytes[23] = bytes[19];
    // A chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset 12.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
    // The CRC follows the 13 data bytes at offset 29, most significant byte first like all PNG
    // integers.
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xff);
    picture_rgba picture;
    EXPECT_FALSE(picture::load_png(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "huge",
                                   picture, false));
    // 40000 * 40000 * 4 is 6400000000 bytes, or 6103 whole units of 1048576. A product wrapped to
    // 32 bits would report a smaller number.
    EXPECT_TRUE(log.contains("PNG ERROR - huge - not enough memory to allocate : 6103MB", log_level_error));
    EXPECT_EQ(picture.data(), nullptr);
}

TEST_F(picture_test, save_writes_the_last_row_first_and_never_leaves_a_partial_file) {
    picture_rgb shot;
    ASSERT_TRUE(shot.resize(2, 2));
    const uint8_t rows[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};  // red row, then blue row
    // Copies 12 bytes in one run, which counts on rows of 2 * 3 bytes without padding.
    std::copy(std::begin(rows), std::end(rows), shot.data());
    ASSERT_TRUE(picture::save_png(path("shot.png"), shot));
    picture_rgba read;
    ASSERT_TRUE(picture::load_png(path("shot.png"), read, false));
    // Loaded without a flip, the file shows its own row order: blue, the last row in memory, is on
    // top.
    EXPECT_EQ(at(read, 0, 0), (pixel4{0, 0, 255, 255}));
    EXPECT_EQ(at(read, 1, 1), (pixel4{255, 0, 0, 255}));

    // The folder does not exist, so the save has nowhere to write and must return false.
    EXPECT_FALSE(picture::save_png(path("no_folder/shot.png"), shot));
    EXPECT_FALSE(picture::save_png(path("empty.png"), picture_rgb{}));
    EXPECT_FALSE(fs::exists(path("empty.png")));
    // A refused picture must leave neither the final name nor the one with the .partial ending.
    EXPECT_FALSE(fs::exists(path("empty.png.partial")));
}

TEST_F(picture_test, resize_keeps_contents_at_the_same_size_and_refuses_negative_sizes) {
    picture_rgba picture;
    ASSERT_TRUE(picture.resize(2, 1));
    picture.data()[0] = 42;
    // Resizing to the present size must not clear or replace the pixels, which the marker 42
    // shows.
    EXPECT_TRUE(picture.resize(2, 1));
    EXPECT_EQ(picture.data()[0], 42);
    EXPECT_FALSE(picture.resize(-1, 5));
    EXPECT_TRUE(log.contains("KELM_ASSERT", log_level_error));
    // The refused resize keeps the old size, not just the old pixels.
    EXPECT_EQ(picture.width(), 2);
    const picture_rgba copy = picture;
    EXPECT_EQ(copy.data()[0], 42);
    picture_rgba moved = std::move(picture);
    EXPECT_EQ(moved.width(), 2);
    // The moved-from picture is read on purpose: it must report itself empty, not keep a width
    // without pixels.
    EXPECT_EQ(picture.width(), 0);
}

}  // namespace
}  // namespace kelm::gl
