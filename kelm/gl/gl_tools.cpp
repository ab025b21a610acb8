/*
 * Draws simple shapes by building a small vertex list and sending it through one shared array per
 * vertex layout. The line, rectangle, triangle and arc methods all end in draw_vertices, which
 * hands its array to draw_through for sizing, upload and drawing. The textured quad takes a
 * separate path with client-side arrays. Matrix and capability helpers change GL state directly
 * and keep no copy, so callers must pair each push with its pop.
 */
#include "kelm/gl/gl_tools.h"

#include <GL/glew.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace kelm::gl {
namespace {

// How the two vertex-vector drawers fill their arrays (2: glNamedBufferSubData for buffers).
constexpr int32_t vertex_upload_mode = 2;

// Storage is reallocated only when the vertex count or usage differs from the last draw, so a run
// of equal-sized shapes reuses it. The count must match exactly, not just be large enough, because
// the draw call takes its length from the array.
template <typename vertex>
void draw_through(gl_vertex_array<vertex>& array, const std::vector<vertex>& vertices, gl_enum mode) {
    if (vertices.empty()) return;
    if (array.count() != vertices.size() || array.usage() != GL_STREAM_DRAW)
        array.resize(static_cast<uint32_t>(vertices.size()), GL_STREAM_DRAW);
    array.upload(vertices, vertex_upload_mode);
    array.draw_arrays(mode, 0, static_cast<int32_t>(array.count()));
}

}  // namespace

gl_tools& gl_tools::instance() {
    static gl_tools tools;
    return tools;
}

void gl_tools::draw_vertices(const std::vector<gl_vertex_v2f>& vertices, gl_enum mode) {
    static gl_vertex_array<gl_vertex_v2f> array(false);
    draw_through(array, vertices, mode);
}

void gl_tools::draw_colored_vertices(const std::vector<gl_vertex_c4f_v2f>& vertices, gl_enum mode) {
    static gl_vertex_array<gl_vertex_c4f_v2f> array(false);
    draw_through(array, vertices, mode);
}

void gl_tools::draw_line(float x1, float y1, float x2, float y2) { draw_vertices({{x1, y1}, {x2, y2}}, GL_LINES); }

void gl_tools::fill_rect(float x, float y, float width, float height) {
    draw_vertices(rect_vertices(x, y, width, height), GL_TRIANGLE_STRIP);
}

// The corners may be given in any order; swapping one axis only reverses the winding, which
// matters when face culling is on.
void gl_tools::fill_rect_corners(float x1, float y1, float x2, float y2) {
    draw_vertices({{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}}, GL_TRIANGLE_STRIP);
}

// The corners go round the outline, since the line loop joins each to the next and the last to the
// first.
void gl_tools::draw_rect(float x, float y, float width, float height) {
    draw_vertices({{x, y + height}, {x, y}, {x + width, y}, {x + width, y + height}}, GL_LINE_LOOP);
}

void gl_tools::fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    draw_vertices({{x1, y1}, {x2, y2}, {x3, y3}}, GL_TRIANGLES);
}

void gl_tools::fill_arc(int32_t centre_x, int32_t centre_y, int32_t radius, int32_t segments, float start,
                        float end) {
    draw_vertices(arc_vertices(centre_x, centre_y, radius, segments, start, end), GL_TRIANGLE_FAN);
}

void gl_tools::clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void gl_tools::set_color(float r, float g, float b, float a) { glColor4f(r, g, b, a); }

void gl_tools::set_line_width(float width) { glLineWidth(width); }

namespace {
void set_capability(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}
}  // namespace

void gl_tools::set_blend(bool on) { set_capability(GL_BLEND, on); }
void gl_tools::set_depth_test(bool on) { set_capability(GL_DEPTH_TEST, on); }
void gl_tools::set_line_smooth(bool on) { set_capability(GL_LINE_SMOOTH, on); }

void gl_tools::push_ortho(float left, float right, float bottom, float top, float near_plane, float far_plane) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(left, right, bottom, top, near_plane, far_plane);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void gl_tools::pop_ortho() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Leaves the matrix mode at GL_PROJECTION, unlike pop_ortho, which ends in GL_MODELVIEW.
void gl_tools::pop_projection() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

void gl_tools::pop_modelview() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// The order zigzags so that a strip's two triangles share a diagonal: (10, 20, 30, 40) gives (10,
// 20), (10, 60), (40, 20), (40, 60).
std::vector<gl_vertex_v2f> rect_vertices(float x, float y, float width, float height) {
    return {{x, y}, {x, y + height}, {x + width, y}, {x + width, y + height}};
}

std::vector<gl_vertex_v2f> arc_vertices(int32_t centre_x, int32_t centre_y, int32_t radius, int32_t segments,
                                        float start, float end) {
    // Equal angles or no segments would never end the stepping loop of a fan built by adding
    // the step; each point is computed from its index instead.
    if (segments <= 0 || start == end) return {};
    if (start > end) std::swap(start, end);
    std::vector<gl_vertex_v2f> vertices;
    // Room for the centre and both end points: 2 segments need 4 vertices.
    vertices.reserve(static_cast<size_t>(segments) + 2);
    vertices.push_back({static_cast<float>(centre_x), static_cast<float>(centre_y)});
    for (int32_t i = 0; i <= segments; ++i) {
        // The arithmetic is in double, so dividing by segments does not truncate. From 0 to 90
        // degrees with 2 segments the angles are 0, 45 and 90; centre (100, 100) and radius 10
        // then give about (110, 100), (107.1, 92.9) and (100, 90), the sine being subtracted
        // because y grows downwards.
        const double angle = (double{start} + (double{end} - double{start}) * i / segments) * std::numbers::pi / 180.0;
        vertices.push_back({static_cast<float>(centre_x + std::cos(angle) * radius),
                            static_cast<float>(centre_y - std::sin(angle) * radius)});
    }
    return vertices;
}

void draw_textured_quad(float x, float y, float w, float h, gl_enum mode, bool push_ortho, bool flip) {
    static constexpr GLubyte indices[] = {0, 1, 2, 3};
    static constexpr GLfloat plain_coordinates[] = {0, 0, 1, 0, 1, 1, 0, 1};
    static constexpr GLfloat flipped_coordinates[] = {1, 1, 1, 0, 0, 0, 0, 1};
    // The corners run round the quad, which suits a fan, a quad or a line loop; a triangle strip
    // would need the zigzag order of rect_vertices.
    const GLfloat positions[] = {x, y, x + w, y, x + w, y + h, x, y + h};
    if (push_ortho) gl_tools::instance().push_ortho(0, 1, 0, 1, -1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // These are pointers to client memory only while no buffer is bound to GL_ARRAY_BUFFER; with
    // one bound, GL reads them as offsets into it. The same holds for the indices and
    // GL_ELEMENT_ARRAY_BUFFER.
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, flip ? flipped_coordinates : plain_coordinates);
    glDrawElements(mode, 4, GL_UNSIGNED_BYTE, indices);
    // The positions live on this function's stack, so the arrays are disabled before it returns
    // and later draws do not read them.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (push_ortho) gl_tools::instance().pop_ortho();
}

}  // namespace kelm::gl
