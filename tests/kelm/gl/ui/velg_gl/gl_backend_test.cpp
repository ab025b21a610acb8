// The back end the GUI installs, over the real font manager, skin and textures.

#include "kelm/gl/ui/velg_gl/gl_backend.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "kelm/gl/font_manager.h"
#include "kelm/gl/texture.h"
#include "tests/kelm/gl/ui/velg_gl/velg_gl_fixture.h"

namespace kelm::velg::test {
namespace {

using gl_backend_test = velg_gl_test;

TEST_F(gl_backend_test, font_metrics_are_the_font_managers) {
    const font_description font{"arial", 16, 1, false};
    const backend& metrics = get_backend();
    // Stops the test here if the face is missing, since the measurements below mean nothing
    // without it.
    ASSERT_TRUE(metrics.has_font(font));
    gl::font_manager& fonts = gl::font_manager::instance();
    EXPECT_EQ(metrics.text_width("Kestrix 10", font), fonts.get_text_width("Kestrix 10", {"arial", 16, 1, false}));
    // The equality above would also hold if both sides returned 0, so the width must be positive
    // as well; the height gets the same pair of checks.
    EXPECT_GT(metrics.text_width("Kestrix 10", font), 0);
    EXPECT_EQ(metrics.text_height(font), fonts.get_text_height({"arial", 16, 1, false}));
    EXPECT_GT(metrics.text_height(font), 0);
}

TEST_F(gl_backend_test, skin_image_sizes_come_from_the_loaded_skin) {
    const backend& metrics = get_backend();
    // Has to run before init_skin: with no skin loaded the answer is an empty optional, not a size
    // of zero.
    EXPECT_EQ(metrics.skin_image_size(1, 1), std::nullopt);
    ui().init_skin(skin_folder);
    const skin_image* button = ui().get_skin().get_texture(1, 1, 0).image;
    // The image is dereferenced on the next line, so a null has to end the test rather than only
    // be recorded.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(metrics.skin_image_size(1, 1), button->size());
    // Hover falls back to the free image; image-less types have no size.
    EXPECT_EQ(metrics.skin_image_size(12, 2), ui().get_skin().get_texture(12, 1, 0).image->size());
    EXPECT_EQ(metrics.skin_image_size(46, 1), std::nullopt);
}

TEST_F(gl_backend_test, a_clone_names_the_same_gl_texture) {
    const backend& handles = get_backend();
    gl::texture_2d original(true);
    const std::array<uint8_t, 4> texel{1, 2, 3, 4};
    // One RGBA texel is enough to make the texture count as loaded, which the check on the clone
    // relies on.
    original.upload(1, 1, texel.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    const std::shared_ptr<gl::texture> clone = handles.clone_texture(&original);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->get_gl_name(), original.get_gl_name());
    EXPECT_TRUE(handles.is_texture_loaded(clone.get()));
    EXPECT_EQ(handles.clone_texture(nullptr), nullptr);
    EXPECT_FALSE(handles.is_texture_loaded(nullptr));
    // A texture object without an upload is not loaded. The temporary owner lives until the full
    // expression ends, so the raw pointer stays valid during the call.
    EXPECT_FALSE(handles.is_texture_loaded(std::make_unique<gl::texture_2d>(true).get()));
}

}  // namespace
}  // namespace kelm::velg::test
