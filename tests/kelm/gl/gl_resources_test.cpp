// The OpenGL layer's resources as a whole: released texture and buffer names deleted by the
// frame-end call, and the end-of-run teardown of the texture and font managers. Each test runs
// in its own process, so the teardown leaves no other test without its managers.
#include "kelm/gl/gl_resources.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "kelm/gl/font_manager.h"
#include "kelm/gl/gl_vbo.h"
#include "kelm/gl/tex_manager.h"
#include "tests/kelm/gl/drawing_fixture.h"

namespace kelm::gl {
namespace {

class gl_resources_test : public test::gl_drawing_test {
protected:
    tex_manager& textures = tex_manager::instance();
    font_manager& fonts = font_manager::instance();
};

TEST_F(gl_resources_test, the_frame_end_call_deletes_released_texture_and_buffer_names) {
    uint32_t texture_name = 0;
    uint32_t buffer_name = 0;
    {
        texture_3d volume;  // never pooled: its name is queued at once
        volume.upload(4, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        texture_name = volume.get_gl_name();
        buffer_name = gl_vbo::create(64, GL_STATIC_DRAW, nullptr)->name();
    }
    EXPECT_EQ(textures.pending_name_count(), 1u);
    EXPECT_EQ(gl_vbo::pending_delete_count(), 1u);
    EXPECT_TRUE(glIsTexture(texture_name));
    EXPECT_TRUE(glIsBuffer(buffer_name));
    flush_gl_deletions();
    EXPECT_EQ(textures.pending_name_count(), 0u);
    EXPECT_EQ(gl_vbo::pending_delete_count(), 0u);
    EXPECT_FALSE(glIsTexture(texture_name));
    EXPECT_FALSE(glIsBuffer(buffer_name));
}

TEST_F(gl_resources_test, the_teardown_clears_the_pool_deletes_the_atlases_and_releases_freetype) {
    uint32_t pooled = 0;
    {
        texture_2d released;
        released.upload(16, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        pooled = released.get_gl_name();
    }
    ASSERT_EQ(textures.pool_size(), 1u);
    const font* arial = fonts.get_font({"arial", 16});
    ASSERT_NE(arial, nullptr);
    const uint32_t atlas = arial->atlas_name();
    ASSERT_TRUE(glIsTexture(atlas));
    ASSERT_TRUE(fonts.has_freetype());

    tear_down_gl_resources();
    EXPECT_TRUE(textures.is_shut_down());
    EXPECT_EQ(textures.pool_size(), 0u);
    EXPECT_EQ(textures.pool_bytes(), 0);
    EXPECT_EQ(textures.pending_name_count(), 0u);
    EXPECT_FALSE(glIsTexture(pooled));
    EXPECT_FALSE(glIsTexture(atlas));
    EXPECT_FALSE(fonts.has_freetype());
    EXPECT_EQ(fonts.get_font({"arial", 16}), nullptr);

    // A texture released after the teardown is no longer pooled: its name waits for deletion.
    {
        texture_2d late;
        late.upload(16, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    }
    EXPECT_EQ(textures.pool_size(), 0u);
    EXPECT_EQ(textures.pending_name_count(), 1u);
    flush_gl_deletions();
}

}  // namespace
}  // namespace kelm::gl
