// Framebuffers on live contexts: binding and its saved bindings, the single and multisampled
// object pairs, renderbuffers following the attached size, viewports, records in two contexts
// deleted each in its own, and screenshots saved upright.
#include "kelm/gl/framebuffer.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <thread>

#include "kelm/gl/gl_context.h"
#include "kelm/log.h"
#include "tests/kelm/gl/drawing_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

// Drives framebuffers on live contexts and asks GL itself, through gl_integer and similar queries,
// what became of the bindings, renderbuffers, viewport and object names, while refusals are looked
// for in the captured log. GL answers for the context current on the calling thread, so the tests
// with two contexts or two threads must take care which one is current before they query. A
// framebuffer gets its GL objects in a context when it is bound there, and they are deleted only
// while that context runs.
GLint gl_integer(GLenum parameter) {
    GLint value = 0;
    glGetIntegerv(parameter, &value);
    return value;
}

// Null texels reserve storage of the given size without filling it, which is enough for something
// that is drawn into.
texture_rectangle make_target(int32_t width, int32_t height) {
    texture_rectangle tex;
    tex.upload(width, height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, true);
    return tex;
}

// Finds the renderbuffer through the draw framebuffer's first colour attachment and asks it for
// its width. It needs a multisampled framebuffer bound: with a texture attached, the name returned
// would be a texture's, and the default framebuffer has no such attachment.
GLint draw_renderbuffer_width() {
    GLint renderbuffer = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &renderbuffer);
    GLint width = 0;
    // Queried by name, so the renderbuffer binding stays as it is.
    glGetNamedRenderbufferParameteriv(static_cast<GLuint>(renderbuffer), GL_RENDERBUFFER_WIDTH, &width);
    return width;
}

class framebuffer_test : public test::gl_drawing_test {
protected:
    kelm::test::log_capture log;
};

TEST_F(framebuffer_test, a_second_bind_is_refused_and_unbind_restores_what_the_first_saw) {
    framebuffer outer(0, true);
    framebuffer inner(0, true);
    outer.bind();
    const GLint outer_name = gl_integer(GL_DRAW_FRAMEBUFFER_BINDING);
    EXPECT_NE(outer_name, 0);
    EXPECT_EQ(gl_integer(GL_READ_FRAMEBUFFER_BINDING), outer_name);  // one name serves both
    // Another framebuffer may be bound on top of the first; only binding the same one twice is
    // refused.
    inner.bind();
    EXPECT_NE(gl_integer(GL_DRAW_FRAMEBUFFER_BINDING), outer_name);
    // The refused bind must not save the bindings again. If it did, inner would record itself, and
    // its unbind would bring back inner instead of outer.
    inner.bind();
    EXPECT_TRUE(log.contains("!is_bound_", log_level_error));
    inner.unbind();
    EXPECT_EQ(gl_integer(GL_DRAW_FRAMEBUFFER_BINDING), outer_name);
    outer.unbind();
    EXPECT_EQ(gl_integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    outer.unbind();
    EXPECT_TRUE(log.contains("is_bound_", log_level_error));
    // The context's own record must agree with GL's binding once everything is unbound.
    EXPECT_EQ(window_->context().bound_framebuffer(), nullptr);
}

TEST_F(framebuffer_test, a_multisampled_framebuffer_draws_into_renderbuffers_of_the_attached_size) {
    // With samples the framebuffer is a pair: the draw object holds multisampled renderbuffers and
    // the read object holds the attached texture. Hence the two different names checked below.
    framebuffer fb(4, true);
    texture_rectangle small = make_target(8, 8);
    fb.bind();
    EXPECT_NE(gl_integer(GL_READ_FRAMEBUFFER_BINDING), gl_integer(GL_DRAW_FRAMEBUFFER_BINDING));
    fb.attach_texture(small, 0, 0);
    EXPECT_EQ(draw_renderbuffer_width(), 8);
    texture_rectangle large = make_target(16, 4);
    // Attached over the smaller texture without detaching it first. The renderbuffer has to follow
    // from 8 to 16 wide, as the samples could not be resolved into a texture of another size.
    fb.attach_texture(large, 0, 0);
    EXPECT_EQ(draw_renderbuffer_width(), 16);
    EXPECT_EQ(fb.attached_texture()->get_gl_name(), large.get_gl_name());

    // Draw into the samples, resolve them into the texture, read the texture back.
    fb.push_viewport(0, 0, 16, 4);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLint read = gl_integer(GL_READ_FRAMEBUFFER_BINDING);
    const GLint draw = gl_integer(GL_DRAW_FRAMEBUFFER_BINDING);
    // Resolves the samples: the draw object is the source here and the read object the
    // destination. Both rectangles have to be the same size, because a multisampled blit cannot
    // scale.
    glBlitNamedFramebuffer(static_cast<GLuint>(draw), static_cast<GLuint>(read), 0, 0, 16, 4, 0, 0, 16, 4,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
    std::array<uint8_t, 4> texel{};
    // Pixels come from the read framebuffer, so this sees the resolved texture and not the
    // samples. Without the blit the blue would not have arrived there.
    glReadPixels(3, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    EXPECT_EQ(texel, (std::array<uint8_t, 4>{0, 0, 255, 255}));
    fb.pop_viewport();
    fb.unbind();
    EXPECT_EQ(glCheckNamedFramebufferStatus(0, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(framebuffer_test, viewports_push_and_pop_and_attaching_needs_a_bound_framebuffer) {
    framebuffer fb(0, true);
    std::array<GLint, 4> original{};
    // Taken from GL instead of assumed, since the viewport depends on the window the fixture made.
    glGetIntegerv(GL_VIEWPORT, original.data());
    // Viewports can be pushed on a framebuffer that is not bound; attaching a texture cannot.
    fb.push_viewport(1, 2, 3, 4);
    std::array<GLint, 4> now{};
    glGetIntegerv(GL_VIEWPORT, now.data());
    EXPECT_EQ(now, (std::array<GLint, 4>{1, 2, 3, 4}));
    fb.pop_viewport();
    glGetIntegerv(GL_VIEWPORT, now.data());
    EXPECT_EQ(now, original);
    fb.pop_viewport();  // an empty stack does nothing

    texture_rectangle tex = make_target(4, 4);
    fb.attach_texture(tex, 0, 0);
    EXPECT_TRUE(log.contains("is_bound_ && tex.is_valid() && attachment < max_color_attachments", log_level_error));
    fb.bind();
    // The refusal before has already logged the same text, so a new one shows only in the number
    // of errors.
    const size_t errors = log.texts(log_level_error).size();
    // The framebuffer is bound and the texture valid, which leaves the attachment number as the
    // only reason to refuse.
    fb.attach_texture(tex, 8, 0);
    EXPECT_EQ(log.texts(log_level_error).size(), errors + 1);
    fb.unbind();
}

TEST_F(framebuffer_test, records_of_two_contexts_are_each_deleted_in_their_own_context) {
    auto other = std::make_unique<gl_window>("kestrix framebuffer test 2", 150, 50, 64, 48, platform::ws_popup, true);
    other->create_context(true, 0, true);
    gl_context& first = window_->context();
    gl_context& second = other->context();
    // One framebuffer object serves both contexts. Framebuffer names are not shared between
    // contexts, so it keeps a record for each context it was bound in.
    auto fb = std::make_unique<framebuffer>(0, true);

    // Creating the second context made that one current, so the first has to be chosen explicitly.
    ASSERT_TRUE(first.make_current());
    fb->bind();
    const auto first_name = static_cast<GLuint>(gl_integer(GL_DRAW_FRAMEBUFFER_BINDING));
    fb->unbind();
    ASSERT_TRUE(second.make_current());
    fb->bind();
    const auto second_name = static_cast<GLuint>(gl_integer(GL_DRAW_FRAMEBUFFER_BINDING));
    fb->unbind();
    EXPECT_EQ(fb->context_count(), 2u);

    // Destroyed while the second is current: its objects go now, the first's when it next runs
    // its commands.
    fb.reset();
    // Each name is asked for in its own context; the same number could belong to something else in
    // the other.
    EXPECT_FALSE(glIsFramebuffer(second_name));
    ASSERT_TRUE(first.make_current());
    EXPECT_FALSE(glIsFramebuffer(first_name));
    // No framebuffer has this id. Releasing an unknown record returns false and logs an error
    // instead of deleting anything.
    EXPECT_FALSE(first.release_framebuffer_data(12345));
    EXPECT_TRUE(log.contains("Trying to destroy context data for a non-existing framebuffer.", log_level_error));

    // A context destroyed first lets go of its records; the framebuffer then forgets it.
    framebuffer survivor(0, true);
    ASSERT_TRUE(second.make_current());
    survivor.bind();
    survivor.unbind();
    EXPECT_EQ(survivor.context_count(), 1u);
    // The reference called second is dead from here on. Its record must be gone from survivor,
    // whose destructor would otherwise turn to a context that no longer exists.
    other.reset();
    EXPECT_EQ(survivor.context_count(), 0u);
    // Gives survivor and the fixture a current context for their clean-up.
    ASSERT_TRUE(first.make_current());
}

TEST_F(framebuffer_test, a_framebuffer_destroyed_on_another_thread_is_deleted_on_the_context_thread) {
    auto fb = std::make_unique<framebuffer>(0, true);
    fb->bind();
    const auto name = static_cast<GLuint>(gl_integer(GL_DRAW_FRAMEBUFFER_BINDING));
    fb->unbind();
    // The new thread has no current context, so the destructor can only queue the deletion.
    // Joining at once makes sure that has happened before the checks.
    std::thread([&fb] { fb.reset(); }).join();
    // The object outlives its C++ owner until the context's thread runs the queued command.
    EXPECT_TRUE(glIsFramebuffer(name));
    window_->context().run_commands();
    EXPECT_FALSE(glIsFramebuffer(name));
}

TEST_F(framebuffer_test, a_saved_screenshot_is_upright) {
    const std::filesystem::path file = std::filesystem::current_path() / "framebuffer_test_upright.png";
    {
        test::draw_target target(4, 4);
        glColor4f(1, 0, 0, 1);
        // Only the top row has red, so a picture saved upside down would show 0 in row 0 and 255
        // in row 3.
        gl_tools::instance().fill_rect(0, 0, 4, 1);  // the top row
        picture_rgb shot;
        gl_read_pixels(0, 0, 4, 4, shot, GL_RGB);
        ASSERT_TRUE(picture::save_png(file.string(), shot));
    }
    // Saved as RGB and loaded as RGBA; the checks read only the red channel, which comes first in
    // both.
    picture_rgba read;
    ASSERT_TRUE(picture::load_png(file.string(), read, false));
    EXPECT_EQ(read.pixel(0, 0)[0], 255);
    EXPECT_EQ(read.pixel(0, 3)[0], 0);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace kelm::gl
