// Vertex arrays and buffers on a live context: drawing within bounds, mapping checks, copies and
// resizing, buffer-backed arrays and their deferred deletion, and a buffer GL refuses.
#include "kelm/gl/gl_vertex_array.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kelm/log.h"
#include "tests/kelm/gl/drawing_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

using test::rgba;

class vertex_array_test : public test::gl_drawing_test {
protected:
    // Misuse of an array shows up as error lines in the log, so the tests look for them here.
    kelm::test::log_capture log;
};

// Two triangles over the left half of an 8 × 8 target, then one over the right half.
void fill_three_triangles(gl_vertex_array<gl_vertex_v2f>& array) {
    // The loop below runs to the array's count, so an array of six gets just the left half and one
    // of nine gets all three triangles. The count must not exceed nine. The null check ends only
    // this helper, not the calling test.
    const gl_vertex_v2f vertices[] = {{0, 0}, {0, 8}, {4, 0}, {4, 0}, {0, 8}, {4, 8}, {4, 0}, {4, 8}, {8, 0}};
    gl_vertex_v2f* out = array.map_buffer();
    ASSERT_NE(out, nullptr);
    for (uint32_t i = 0; i < array.count(); ++i) out[i] = vertices[i];
    array.unmap_buffer();
}

TEST_F(vertex_array_test, a_range_past_the_end_draws_nothing_and_one_inside_draws) {
    // Both kinds of storage, client memory and a buffer object, must behave alike.
    for (const bool use_vbo : {false, true}) {
        gl_vertex_array<gl_vertex_v2f> array(use_vbo);
        ASSERT_TRUE(array.resize(6, GL_STATIC_DRAW));
        fill_three_triangles(array);
        {
            test::draw_target target(8, 8);
            glColor4f(1, 1, 1, 1);
            // Starting at 4, three vertices would need indices 4 to 6, but the array ends at 5, so
            // the whole draw is dropped.
            array.draw_arrays(GL_TRIANGLES, 4, 3);
            EXPECT_EQ(target.pixel(6, 1), (rgba{0, 0, 0, 0})) << use_vbo;
            array.draw_arrays(GL_TRIANGLES, 0, 0);
            EXPECT_EQ(target.pixel(1, 6), (rgba{0, 0, 0, 0})) << use_vbo;
        }
        ASSERT_TRUE(array.resize(9, GL_STATIC_DRAW));
        fill_three_triangles(array);
        test::draw_target target(8, 8);
        glColor4f(1, 1, 1, 1);
        // Now index 8 exists and the range 6 to 8 just fits. The triangle's slanted edge runs from
        // (4, 8) to (8, 0); at height 1.5 it lies at x = 7.25, so the centre of pixel (6, 1) at x
        // = 6.5 is covered. The left half belongs to vertices 0 to 5 and stays clear.
        array.draw_arrays(GL_TRIANGLES, 6, 3);
        EXPECT_EQ(target.pixel(6, 1), (rgba{255, 255, 255, 255})) << use_vbo;
        EXPECT_EQ(target.pixel(1, 6), (rgba{0, 0, 0, 0})) << use_vbo;
    }
}

TEST_F(vertex_array_test, mapping_twice_or_unmapping_unmapped_is_reported) {
    gl_vertex_array<gl_vertex_t2f_v2f> array(false);
    array.resize(3, GL_STREAM_DRAW);
    gl_vertex_t2f_v2f* first = array.map_buffer();
    // The second call reports an error yet returns the pointer already handed out, so a caller can
    // go on writing.
    EXPECT_EQ(array.map_buffer(), first);
    EXPECT_TRUE(log.contains("gl_vertex_array::map_buffer : a buffer is already mapped", log_level_error));
    array.draw_arrays(GL_TRIANGLES, 0, 3);
    EXPECT_TRUE(log.contains("gl_vertex_array::draw_arrays : buffer is still mapped", log_level_error));
    array.unmap_buffer();
    array.unmap_buffer();
    EXPECT_TRUE(log.contains("gl_vertex_array::unmap_buffer : no buffer was mapped", log_level_error));
}

// What the array holds now, read from its client vertices or back from its buffer.
std::vector<gl_vertex_v2f> contents(const gl_vertex_array<gl_vertex_v2f>& array) {
    std::vector<gl_vertex_v2f> held(array.count());
    // Client vertices can be copied directly. A buffer is read back by its name, which needs no
    // binding and so leaves the GL state alone.
    if (!array.uses_vbo())
        std::copy_n(array.data(), array.count(), held.begin());
    else
        glGetNamedBufferSubData(array.buffer()->name(), 0, static_cast<GLsizeiptr>(held.size() * sizeof(gl_vertex_v2f)),
                                held.data());
    return held;
}

TEST_F(vertex_array_test, a_second_map_after_a_resize_goes_on_with_the_vertices_of_now) {
    for (const bool use_vbo : {false, true}) {
        gl_vertex_array<gl_vertex_v2f> array(use_vbo);
        ASSERT_TRUE(array.resize(2, GL_DYNAMIC_DRAW));
        // This mapping is left open on purpose. Its pointer is not kept, since the resize below
        // makes it stale.
        ASSERT_NE(array.map_buffer(), nullptr);
        // Client vertices move when they grow; a buffer array gets a new buffer.
        ASSERT_TRUE(array.resize(4096, GL_DYNAMIC_DRAW));
        gl_vertex_v2f* out = array.map_buffer();
        EXPECT_TRUE(log.contains("gl_vertex_array::map_buffer : a buffer is already mapped", log_level_error));
        ASSERT_NE(out, nullptr) << "vbo " << use_vbo;
        // The index is unsigned, so it is turned into an int before it is negated; otherwise 1
        // would wrap to a huge positive number in place of -1.
        for (uint32_t i = 0; i < array.count(); ++i) out[i] = {float(i), float(-int(i))};
        // Mapping once more keeps the one mapping, with no GL error.
        EXPECT_EQ(array.map_buffer(), out);
        // Reading the error also clears it, so the later check covers only the calls made after
        // this one.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        array.unmap_buffer();
        const std::vector<gl_vertex_v2f> held = contents(array);
        EXPECT_EQ(held[4095].x, 4095.0f) << "vbo " << use_vbo;
        EXPECT_EQ(held[1].y, -1.0f) << "vbo " << use_vbo;
        // An unmap without a map is reported and makes no GL call that GL would refuse.
        array.unmap_buffer();
        EXPECT_TRUE(log.contains("gl_vertex_array::unmap_buffer : no buffer was mapped", log_level_error));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Buffers replaced or dropped in the loop are only queued for deletion, so they are deleted
    // here while the context is live.
    gl_vbo::flush_pending_deletes();
}

TEST_F(vertex_array_test, a_copy_is_equal_and_growing_adds_white_vertices_at_the_origin) {
    gl_vertex_array<gl_vertex_c4f_v2f> array(false);
    array.resize(5, GL_STREAM_DRAW);
    gl_vertex_c4f_v2f* out = array.map_buffer();
    for (int i = 0; i < 5; ++i) out[i] = {0.1f * i, 0.2f, 0.3f, 0.4f, float(i), float(-i)};
    array.unmap_buffer();
    // The copy has vertices of its own, so growing it below leaves the source at five.
    gl_vertex_array<gl_vertex_c4f_v2f> copy(array);
    ASSERT_EQ(copy.count(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(copy.data()[i].r, array.data()[i].r);
        EXPECT_EQ(copy.data()[i].y, array.data()[i].y);
    }
    copy.resize(8, GL_STREAM_DRAW);
    for (int i = 5; i < 8; ++i) {
        const gl_vertex_c4f_v2f& v = copy.data()[i];
        EXPECT_EQ((std::array<float, 6>{v.r, v.g, v.b, v.a, v.x, v.y}), (std::array<float, 6>{1, 1, 1, 1, 0, 0}));
    }
}

TEST_F(vertex_array_test, buffer_names_are_deleted_at_the_flush_and_a_refused_buffer_is_reported) {
    // The queue is shared by all arrays, so it is emptied first; otherwise leftovers from earlier
    // tests would spoil the exact counts below.
    gl_vbo::flush_pending_deletes();
    GLuint name = 0;
    {
        gl_vertex_array<gl_vertex_v2f> array(true);
        ASSERT_TRUE(array.resize(4, GL_DYNAMIC_DRAW));
        name = array.buffer()->name();
        ASSERT_TRUE(array.resize(8, GL_DYNAMIC_DRAW));  // the first buffer is queued
        EXPECT_EQ(gl_vbo::pending_delete_count(), 1u);
        // Eight vertices of two 4-byte floats make 64 bytes.
        EXPECT_EQ(array.buffer()->size(), 64);
    }
    // The end of the array queues its second buffer too. Both names stay valid until the flush, as
    // the next check shows for the first one.
    EXPECT_EQ(gl_vbo::pending_delete_count(), 2u);
    EXPECT_TRUE(glIsBuffer(name));
    gl_vbo::flush_pending_deletes();
    EXPECT_FALSE(glIsBuffer(name));

    // GL refuses a negative size, and the caller gets null with an error line in the log.
    EXPECT_EQ(gl_vbo::create(-1, GL_STATIC_DRAW, nullptr), nullptr);
    EXPECT_TRUE(log.contains("gl_vbo::create() failed.", log_level_error));
}

}  // namespace
}  // namespace kelm::gl
