#pragma once
// Vertex arrays of the system's three vertex layouts, in client memory or in a gl_vbo, filled
// between map_buffer and unmap_buffer and drawn with draw_arrays. GL thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "kelm/gl/gl_vbo.h"

namespace kelm::gl {

// Plain records of floats, packed without gaps.
struct gl_vertex_c4f_v2f {
    float r = 0, g = 0, b = 0, a = 0, x = 0, y = 0;
};
struct gl_vertex_t2f_v2f {
    float u = 0, v = 0, x = 0, y = 0;
};
struct gl_vertex_v2f {
    float x = 0, y = 0;
};
static_assert(sizeof(gl_vertex_c4f_v2f) == 24 && sizeof(gl_vertex_t2f_v2f) == 16 && sizeof(gl_vertex_v2f) == 8);

// Instantiated for the three vertex types above.
template <typename vertex>
class gl_vertex_array {
public:
    static constexpr gl_enum no_usage = 0xffffffffu;

    explicit gl_vertex_array(bool use_vbo) : use_vbo_(use_vbo) {}
    // Same storage kind and count (stream usage); client vertices are copied, a buffer's
    // contents are undefined until filled.
    gl_vertex_array(const gl_vertex_array& other);
    gl_vertex_array& operator=(const gl_vertex_array&) = delete;
    ~gl_vertex_array() = default;

    // Client arrays: new vertices are zero (colour vertices white at (0, 0)); true. Buffer
    // arrays: a new buffer of `count` vertices (its contents undefined); count 0 keeps the old
    // buffer. False, with the count 0, when there is no buffer afterwards.
    bool resize(uint32_t count, gl_enum usage);

    // Between these two the vertices may be written. A second map before unmap fails the
    // assertion and goes on: the client vertices as they are now, or the buffer's one mapping;
    // null for a buffer array without a buffer. An unmap without a map is reported likewise.
    vertex* map_buffer();
    void unmap_buffer();

    // Draws `count` vertices from `first` with the layout's client states; nothing when
    // `count` is 0 or the range passes the end of the array.
    void draw_arrays(gl_enum mode, int32_t first, int32_t count);

    // Fills the whole array from `vertices` (same count): a buffer array by glNamedBufferData
    // (mode 1) or glNamedBufferSubData (mode 2), otherwise through map_buffer.
    void upload(const std::vector<vertex>& vertices, int32_t mode);

    uint32_t count() const { return count_; }
    gl_enum usage() const { return usage_; }
    bool uses_vbo() const { return use_vbo_; }
    const std::shared_ptr<gl_vbo>& buffer() const { return buffer_; }
    const vertex* data() const { return vertices_.data(); }

private:
    bool buffer_mapped_ = false;
    uint32_t count_ = 0;
    bool use_vbo_;
    gl_enum usage_ = no_usage;
    std::shared_ptr<gl_vbo> buffer_;
    std::vector<vertex> vertices_;
};

// Draws `count` vertices from `first` of `total` vertices in client memory with the layout's
// client states, as draw_arrays does; nothing for an empty range or one that passes the end.
template <typename vertex>
void draw_client_vertices(const vertex* vertices, uint32_t total, gl_enum mode, int32_t first, int32_t count);

extern template class gl_vertex_array<gl_vertex_c4f_v2f>;
extern template class gl_vertex_array<gl_vertex_t2f_v2f>;
extern template class gl_vertex_array<gl_vertex_v2f>;

}  // namespace kelm::gl
