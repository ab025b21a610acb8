// Textures on a live context: the recycle pool's accounting, reuse and eviction, deferred
// deletion, the kinds' sizes and mipmaps, drawing by the flip and transpose tables, rendering
// one texture into another, and reading pixels back into pictures.
#include "kelm/gl/texture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "kelm/gl/tex_manager.h"
#include "kelm/log.h"
#include "tests/kelm/gl/drawing_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

using test::rgba;

// 2 × 2 texels, rows top first: red, green / blue, white.
const std::vector<uint8_t> quadrants = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
const rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};

// The manager is shared by the whole process, so its pool outlives a test. Tests therefore compare
// with a count taken beforehand, or empty the pool first where they check absolute numbers.
class texture_test : public test::gl_drawing_test {
protected:
    tex_manager& manager = tex_manager::instance();
    kelm::test::log_capture log;
};

TEST_F(texture_test, released_storage_is_pooled_and_taken_back_by_the_same_shape) {
    const int64_t before = manager.pool_bytes();
    uint32_t name = 0;
    {
        texture_2d first;
        first.upload(256, 256, nullptr, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
        // The name is noted while the texture lives. The block's end destroys the texture, which
        // is what hands its storage to the pool.
        name = first.get_gl_name();
        EXPECT_TRUE(manager.is_registered(&first));
    }
    // 256 * 256 texels at 3 bytes each for GL_RGB are 196608 bytes.
    EXPECT_EQ(manager.pool_bytes(), before + 196608);
    texture_2d second;
    second.upload(256, 256, nullptr, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
    // The same GL name shows that the storage was reused, not made again at the same size.
    EXPECT_EQ(second.get_gl_name(), name);
    EXPECT_EQ(manager.pool_bytes(), before);
    // Another shape does not match.
    texture_2d third;
    // Same format but half the width: size is part of the match.
    third.upload(128, 256, nullptr, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
    EXPECT_NE(third.get_gl_name(), name);
}

TEST_F(texture_test, an_over_budget_pool_gives_up_its_oldest_storage_and_the_flush_deletes_it) {
    manager.clear_pool();
    // The pending names are counted absolutely below, so those left by earlier work have to go
    // first.
    manager.flush_deleted_textures();
    // The budget is 49152 bytes, exactly three textures of 64 × 64 RGBA.
    manager.set_pool_budget(3 * 64 * 64 * 4);
    std::vector<uint32_t> names;
    for (int32_t i = 0; i < 5; ++i) {
        texture_2d tex;
        // The height grows with each pass, because a texture of the same shape would take the
        // pooled storage back and the pool would never fill.
        tex.upload(64, 64 + i, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        names.push_back(tex.get_gl_name());
    }
    // The entries take 16384, 16640, 16896, 17152 and 17408 bytes. The third brings the sum to
    // 49920, over 49152, so the first goes; the fourth and fifth each push out one more. The last
    // two remain, with 34560 bytes.
    EXPECT_EQ(manager.pool_size(), 2u);  // each later entry is a little larger than the first
    EXPECT_LE(manager.pool_bytes(), manager.pool_budget());
    size_t lines = 0;
    for (const std::string& text : log.texts(log_level_info))
        lines += text.find("Tex manager full, releasing textures : ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(manager.pending_name_count(), 3u);
    // An evicted texture is only queued, so GL still knows its name until the flush.
    EXPECT_TRUE(glIsTexture(names[0]));
    manager.flush_deleted_textures();
    EXPECT_EQ(manager.pending_name_count(), 0u);
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(glIsTexture(names[i])) << i;
    EXPECT_TRUE(glIsTexture(names[4]));
    // Later tests share the manager and need a roomy budget again. The shift is done in 64 bits
    // because 2^31 does not fit a 32-bit int.
    manager.set_pool_budget(int64_t{1} << 31);
}

TEST_F(texture_test, pooled_storage_goes_only_to_its_own_context_and_goes_with_it) {
    manager.clear_pool();
    manager.flush_deleted_textures();
    {
        texture_2d here;
        // Leaves one 2 × 2 storage of the first context in the pool, the very shape the second
        // context asks for below.
        here.upload(2, 2, quadrants.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    }
    ASSERT_EQ(manager.pool_size(), 1u);
    {
        gl_window other("kestrix texture test, second window", 60, 60, 64, 48, platform::ws_popup, true);
        other.create_context(true, 0, true);
        ASSERT_NE(other.context().native_context(), nullptr);
        // glGetError hands out one recorded error at a time, so the loop drains those left by the
        // setup. The check after the upload then speaks for the upload alone.
        while (glGetError() != GL_NO_ERROR) {
        }
        // Declared after the window, so it is destroyed first, while its context still exists.
        texture_2d there;
        there.upload(2, 2, quadrants.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(glIsTexture(there.get_gl_name()));
        EXPECT_EQ(manager.pool_size(), 1u);  // the first context's storage stays where it was made
    }
    // The second context took its pooled storage with it, and left nothing to delete elsewhere.
    window_->context().make_current();
    EXPECT_EQ(manager.pool_size(), 1u);
    EXPECT_EQ(manager.pending_name_count(), 0u);
}

TEST_F(texture_test, three_dimensional_storage_is_never_pooled_and_a_name_is_queued_once) {
    const size_t pooled = manager.pool_size();
    manager.flush_deleted_textures();
    {
        texture_3d volume;
        volume.upload(8, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        EXPECT_TRUE(volume.is_valid());
    }
    EXPECT_EQ(manager.pool_size(), pooled);
    // The volume's name went straight to the deletion queue, bypassing the pool.
    EXPECT_EQ(manager.pending_name_count(), 1u);
    manager.queue_for_deletion(4242);
    manager.queue_for_deletion(4242);
    // One name from the volume and one for 4242, which was queued twice but counts once.
    EXPECT_EQ(manager.pending_name_count(), 2u);
    // Leaves an empty queue for the next test. GL ignores the deletion of a name that belongs to
    // no texture, so the invented 4242 does no harm.
    manager.flush_deleted_textures();
}

TEST_F(texture_test, kinds_report_their_sizes_mipmaps_and_clones) {
    texture_ui ui;
    ui.upload(100, 51, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    ui.set_scale(2);
    EXPECT_EQ(ui.width(), 50);
    // 51 / 2 is cut to 25, not rounded up.
    EXPECT_EQ(ui.height(), 25);
    // Scale 0 counts as unscaled: the size comes back as uploaded, with no division by zero.
    ui.set_scale(0);
    EXPECT_EQ(ui.width(), 100);
    EXPECT_TRUE(ui.generate_mipmaps());

    texture_rectangle rect;
    rect.upload(4, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, true);
    // GL has no mipmaps for rectangle textures, so the request is refused and logged.
    EXPECT_FALSE(rect.generate_mipmaps());
    EXPECT_TRUE(log.contains("Texture type does not support mipmapping.", log_level_error));
    EXPECT_TRUE(is_rectangle_texture(&rect));
    EXPECT_FALSE(is_rectangle_texture(&ui));

    rect.set_flipped(true);
    const std::unique_ptr<texture> copy = rect.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type(), texture_type_rectangle);
    EXPECT_TRUE(copy->flipped());
    // A clone shares the GL texture and copies no texels.
    EXPECT_EQ(copy->get_gl_name(), rect.get_gl_name());
    // Detaches the clone from the shared texture: it ends up without storage while the original
    // keeps its own.
    copy->recreate_shared();
    EXPECT_FALSE(copy->is_valid());
    EXPECT_TRUE(rect.is_valid());
}

// One row of the table: the two switches and the four pixels they must give for each kind of
// texture.
struct draw_case {
    bool flipped;
    bool transpose;
    std::array<rgba, 4> expected_2d;         // pixels (0, 0), (1, 0), (0, 1), (1, 1)
    std::array<rgba, 4> expected_rectangle;  // the same
};

TEST_F(texture_test, both_kinds_draw_by_the_flip_and_transpose_tables) {
    // Without switches the source is red, green over blue, white. A flip swaps the rows, a
    // transpose swaps x and y. With both, the 2D list reads white, blue over green, red, a half
    // turn; the rectangle list reads white, green over blue, red, so only red and white change
    // places.
    const draw_case cases[] = {
        {false, false, {red, green, blue, white}, {red, green, blue, white}},
        {true, false, {blue, white, red, green}, {blue, white, red, green}},
        {false, true, {red, blue, green, white}, {red, blue, green, white}},
        // Flipped and transposed, the kinds' tables differ: a mirror on the diagonal for 2D, a
        // half turn for rectangles.
        {true, true, {white, blue, green, red}, {white, green, blue, red}},
    };
    texture_2d plain;
    plain.upload(2, 2, quadrants.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_rectangle rect;
    rect.upload(2, 2, quadrants.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    // The casts give both pointers the base type, which the braced list needs to deduce its
    // element type.
    for (texture* tex : {static_cast<texture*>(&plain), static_cast<texture*>(&rect)})
        for (const draw_case& c : cases) {
            // A new target for each case, so no pixel of the case before can pass for a result.
            test::draw_target target(2, 2);
            tex->set_flipped(c.flipped);
            // GL by default multiplies texels by the current colour, and white leaves them as they
            // are.
            glColor4f(1, 1, 1, 1);
            tex->draw(0, 0, 2, 2, false, false, c.transpose);
            const std::array<rgba, 4> seen = {target.pixel(0, 0), target.pixel(1, 0), target.pixel(0, 1),
                                              target.pixel(1, 1)};
            const std::array<rgba, 4>& expected = tex->type() == texture_type_2d ? c.expected_2d : c.expected_rectangle;
            EXPECT_EQ(seen, expected) << "type " << tex->type() << " flipped " << c.flipped << " transpose "
                                      << c.transpose;
        }
}

TEST_F(texture_test, render_to_copies_a_texture_at_its_size_and_read_back_fits_any_format) {
    texture_2d source;
    source.upload(2, 2, quadrants.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_rectangle copy;
    copy.render_to(source);
    // The copy was never given a size, so it must have taken that of the source.
    ASSERT_EQ(copy.width(), 2);
    ASSERT_EQ(copy.height(), 2);
    test::draw_target target(2, 2);
    glColor4f(1, 1, 1, 1);
    copy.draw(0, 0, 2, 2, false, false, false);
    EXPECT_EQ(target.pixel(0, 0), red);
    EXPECT_EQ(target.pixel(1, 0), green);
    EXPECT_EQ(target.pixel(1, 1), white);

    // Four components read into a three-byte picture: sized by the format, packed to RGB.
    picture_rgb shot;
    gl_read_pixels(0, 0, 2, 2, shot, GL_RGBA);
    ASSERT_EQ(shot.width(), 2);
    const uint8_t* bottom_left = shot.pixel(0, 0);  // GL rows come bottom first
    // The bottom row is blue, white, so its left pixel is blue. Three bytes per pixel are left of
    // the four read.
    EXPECT_EQ((std::array<int, 3>{bottom_left[0], bottom_left[1], bottom_left[2]}), (std::array<int, 3>{0, 0, 255}));
    // A width of 0 is refused with a logged condition.
    gl_read_pixels(0, 0, 0, 2, shot, GL_RGB);
    EXPECT_TRUE(log.contains("width_ > 0 && height_ > 0", log_level_error));

    // A copy of the bound read framebuffer's region.
    texture_2d grabbed;
    grabbed.copy_from_framebuffer(1, 1, 1, 1, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
    EXPECT_EQ(grabbed.width(), 1);
    EXPECT_TRUE(grabbed.is_valid());
}

TEST_F(texture_test, a_managed_texture_released_on_another_thread_reaches_the_pool_without_gl) {
    auto tex = std::make_unique<texture_2d>();
    tex->upload(32, 16, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    const uint32_t name = tex->get_gl_name();
    // Taken after the upload, which may itself have drawn storage from the pool and changed the
    // count.
    const int64_t before = manager.pool_bytes();
    // The new thread has no current GL context, so the release may only do bookkeeping there. The
    // join makes sure it is finished before the pool is read.
    std::thread([&tex] { tex.reset(); }).join();
    EXPECT_EQ(manager.pool_bytes(), before + 32 * 16 * 4);
    texture_2d again;
    again.upload(32, 16, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    // Back on the thread with the context, the same storage is handed out again.
    EXPECT_EQ(again.get_gl_name(), name);
}

// Rectangle textures are addressed in texels, here 0 to 2, and 2D textures from 0 to 1. A scale
// left in the texture matrix by the first would make the second sample outside its image.
TEST_F(texture_test, a_2d_texture_drawn_after_a_rectangle_texture_samples_with_unit_coordinates) {
    texture_rectangle rect;
    rect.upload(2, 2, quadrants.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_2d plain;
    plain.upload(2, 2, quadrants.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_ui skin;
    skin.upload(2, 2, quadrants.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    for (texture* tex : {static_cast<texture*>(&plain), static_cast<texture*>(&skin)}) {
        // Four pixels wide: the left half takes the rectangle texture, the right half the 2D one.
        test::draw_target target(4, 2);
        glColor4f(1, 1, 1, 1);
        // The rectangle texture in unit coordinates through its texture matrix, on the left.
        rect.load_texture_matrix(true);
        glEnable(GL_TEXTURE_RECTANGLE);
        rect.bind();
        draw_textured_quad(0, 0, 2, 2, GL_TRIANGLE_FAN, false, false);
        rect.unbind();
        // Then the 2D texture on the right: its own matrix must undo the rectangle's scale.
        tex->load_texture_matrix(true);
        tex->draw(2, 0, 2, 2, false, false, false);
        target.save("unit_coordinates_after_rectangle_type_" + std::to_string(tex->type()));
        const std::array<rgba, 4> left = {target.pixel(0, 0), target.pixel(1, 0), target.pixel(0, 1),
                                          target.pixel(1, 1)};
        const std::array<rgba, 4> right = {target.pixel(2, 0), target.pixel(3, 0), target.pixel(2, 1),
                                           target.pixel(3, 1)};
        EXPECT_EQ(left, (std::array<rgba, 4>{red, green, blue, white}));
        EXPECT_EQ(right, (std::array<rgba, 4>{red, green, blue, white})) << "type " << tex->type();
        // The texture matrix belongs to the context, not the texture, so it would otherwise carry
        // over into the next pass.
        tex->reset_texture_matrix();
    }
}

TEST_F(texture_test, binding_without_storage_is_reported) {
    texture_2d empty;
    EXPECT_FALSE(empty.bind());
    EXPECT_TRUE(log.contains("data_valid_", log_level_error));
    // Unbinding after a refused bind must be harmless too.
    empty.unbind();
}

}  // namespace
}  // namespace kelm::gl
