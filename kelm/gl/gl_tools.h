#pragma once
// Immediate 2D drawing for the toolkit and the texture layer: lines, rectangles, triangles and
// pie slices in the units of the current projection, orthographic projection brackets and a
// few GL switches. Shapes take the current colour, blending and line width; callers set them.
// Every shape goes through one long-lived stream array per vertex layout. GL thread only.

#include <cstdint>
#include <vector>

#include "kelm/gl/gl_vertex_array.h"

namespace kelm::gl {

class gl_tools {
public:
    // Made on first use; the object itself keeps no drawing state.
    static gl_tools& instance();

    gl_tools(const gl_tools&) = delete;
    gl_tools& operator=(const gl_tools&) = delete;

    // Nothing for an empty list.
    void draw_vertices(const std::vector<gl_vertex_v2f>& vertices, gl_enum mode);
    void draw_colored_vertices(const std::vector<gl_vertex_c4f_v2f>& vertices, gl_enum mode);

    void draw_line(float x1, float y1, float x2, float y2);
    void fill_rect(float x, float y, float width, float height);
    void fill_rect_corners(float x1, float y1, float x2, float y2);
    void draw_rect(float x, float y, float width, float height);
    void fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3);
    // A filled pie slice from `start` to `end` degrees (either order), y growing downwards.
    void fill_arc(int32_t centre_x, int32_t centre_y, int32_t radius, int32_t segments, float start, float end);

    void clear();
    void set_color(float r, float g, float b, float a);
    void set_line_width(float width);
    void set_blend(bool on);
    void set_depth_test(bool on);
    void set_line_smooth(bool on);

    // Pushes and loads the projection (glOrtho) and an identity model-view; the matrix mode is
    // left at GL_MODELVIEW. pop_ortho pops both.
    void push_ortho(float left, float right, float bottom, float top, float near_plane, float far_plane);
    void pop_ortho();
    void pop_projection();
    void pop_modelview();

private:
    gl_tools() = default;
};

// The corners of fill_rect's triangle strip: (x, y), (x, y + height), (x + width, y), (x + width,
// y + height).
std::vector<gl_vertex_v2f> rect_vertices(float x, float y, float width, float height);

// The vertices of fill_arc's triangle fan: the centre, then segments + 1 points from the
// smaller angle to the larger, each computed from its index so the last lands on the end
// angle. Empty when the angles are equal or there are no segments.
std::vector<gl_vertex_v2f> arc_vertices(int32_t centre_x, int32_t centre_y, int32_t radius, int32_t segments,
                                        float start, float end);

// One quad at (x, y, w, h) with unit texture coordinates (with `flip`: (1, 1), (1, 0), (0, 0),
// (0, 1) from the corner (x, y) round to (x, y + h)), drawn with
// `mode` in the current colour; with `push_ortho` inside the unit projection. The caller binds
// the texture.
void draw_textured_quad(float x, float y, float w, float h, gl_enum mode, bool push_ortho, bool flip);

}  // namespace kelm::gl
