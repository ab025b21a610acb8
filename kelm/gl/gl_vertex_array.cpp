/*
 * Fills and draws vertices through OpenGL's fixed-function client states, with one drawing path
 * for client memory and buffers. resize sets the count and the storage, map_buffer or upload fills
 * it, and draw_arrays checks the range before draw_range points GL at the data. The base address
 * tells the two kinds apart: a real pointer for client memory, null for a bound buffer, where the
 * pointers become offsets. A buffer array without a buffer has the count 0, so the range check
 * alone keeps it from being drawn.
 */
#include "kelm/gl/gl_vertex_array.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "kelm/log.h"

namespace kelm::gl {
namespace {

// Byte offsets into the buffer, or addresses into client memory.
const void* at(const uint8_t* base, size_t offset) { return base + offset; }

// Enables and points the client states of each layout; returns them for disabling.
std::vector<GLenum> set_pointers(const gl_vertex_c4f_v2f*, const uint8_t* base) {
    // The stride is the whole 24-byte record; the position starts at byte 16, after four colour
    // floats of 4 bytes.
    glColorPointer(4, GL_FLOAT, sizeof(gl_vertex_c4f_v2f), at(base, 0));
    glVertexPointer(2, GL_FLOAT, sizeof(gl_vertex_c4f_v2f), at(base, 16));
    return {GL_COLOR_ARRAY, GL_VERTEX_ARRAY};
}

std::vector<GLenum> set_pointers(const gl_vertex_t2f_v2f*, const uint8_t* base) {
    glTexCoordPointer(2, GL_FLOAT, sizeof(gl_vertex_t2f_v2f), at(base, 0));
    glVertexPointer(2, GL_FLOAT, sizeof(gl_vertex_t2f_v2f), at(base, 8));
    return {GL_TEXTURE_COORD_ARRAY, GL_VERTEX_ARRAY};
}

std::vector<GLenum> set_pointers(const gl_vertex_v2f*, const uint8_t* base) {
    glVertexPointer(2, GL_FLOAT, sizeof(gl_vertex_v2f), at(base, 0));
    return {GL_VERTEX_ARRAY};
}

// What a resized client array holds in its new places.
template <typename vertex>
vertex fresh_vertex() {
    return {};
}
template <>
gl_vertex_c4f_v2f fresh_vertex() {
    return {1, 1, 1, 1, 0, 0};
}

// The range with the layout's client states only, pointing at `base` (client memory, or offsets
// into the bound buffer).
template <typename vertex>
void draw_range(const uint8_t* base, gl_enum mode, int32_t first, int32_t count) {
    // A state left enabled elsewhere would make glDrawArrays read through a pointer unrelated to
    // this layout. Earlier states are not restored: these four end up disabled.
    for (const GLenum state : {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
        glDisableClientState(state);
    // The null pointer only selects the overload by its type. GL notes the GL_ARRAY_BUFFER binding
    // in each pointer call, so the buffer must be bound before this, and 0 for client memory.
    const std::vector<GLenum> enabled = set_pointers(static_cast<const vertex*>(nullptr), base);
    for (const GLenum state : enabled) glEnableClientState(state);
    glDrawArrays(mode, first, count);
    for (const GLenum state : enabled) glDisableClientState(state);
}

bool is_drawable_range(int32_t first, int32_t count, uint32_t total) {
    // The sum is 64-bit because first 2147483647 with count 1 would overflow int32_t. With a total
    // of 6, first 4 and count 2 passes, count 3 does not.
    return count > 0 && first >= 0 && int64_t{first} + count <= int64_t{total};
}

}  // namespace

template <typename vertex>
gl_vertex_array<vertex>::gl_vertex_array(const gl_vertex_array& other) : use_vbo_(other.use_vbo_) {
    // A copied buffer array gets a buffer of its own; if that cannot be made, the copy's count is
    // 0.
    resize(other.count_, GL_STREAM_DRAW);
    if (!use_vbo_) vertices_ = other.vertices_;
}

template <typename vertex>
bool gl_vertex_array<vertex>::resize(uint32_t count, gl_enum usage) {
    count_ = count;
    if (!use_vbo_) {
        // Vertices within the new count keep their values; only added ones are fresh.
        vertices_.resize(count, fresh_vertex<vertex>());
        usage_ = usage;
        return true;
    }
    if (count != 0) {
        buffer_ = gl_vbo::create(int64_t{count} * static_cast<int64_t>(sizeof(vertex)), usage, nullptr);
        usage_ = usage;
    }
    if (!buffer_) {
        count_ = 0;
        return false;
    }
    return true;
}

template <typename vertex>
vertex* gl_vertex_array<vertex>::map_buffer() {
    // Reported and carried on: the vertices of now are handed out again (a resize may have
    // moved them), and a buffer that is still mapped keeps its one mapping.
    KELM_ASSERT(!buffer_mapped_, "gl_vertex_array::map_buffer : a buffer is already mapped");
    // Set even when null is returned below, so each map_buffer call needs its unmap_buffer.
    buffer_mapped_ = true;
    if (!use_vbo_) return vertices_.data();
    return buffer_ ? static_cast<vertex*>(buffer_->map(GL_READ_WRITE)) : nullptr;
}

template <typename vertex>
void gl_vertex_array<vertex>::unmap_buffer() {
    KELM_ASSERT(buffer_mapped_, "gl_vertex_array::unmap_buffer : no buffer was mapped");
    buffer_mapped_ = false;
    if (use_vbo_ && buffer_) buffer_->unmap();
}

template <typename vertex>
void gl_vertex_array<vertex>::draw_arrays(gl_enum mode, int32_t first, int32_t count) {
    KELM_ASSERT(!buffer_mapped_, "gl_vertex_array::draw_arrays : buffer is still mapped");
    if (!is_drawable_range(first, count, count_)) return;
    if (use_vbo_ && buffer_) {
        buffer_->bind();
        draw_range<vertex>(nullptr, mode, first, count);
        buffer_->unbind();
        return;
    }
    draw_range<vertex>(reinterpret_cast<const uint8_t*>(vertices_.data()), mode, first, count);
}

template <typename vertex>
void draw_client_vertices(const vertex* vertices, uint32_t total, gl_enum mode, int32_t first, int32_t count) {
    if (!vertices || !is_drawable_range(first, count, total)) return;
    draw_range<vertex>(reinterpret_cast<const uint8_t*>(vertices), mode, first, count);
}

template <typename vertex>
void gl_vertex_array<vertex>::upload(const std::vector<vertex>& vertices, int32_t mode) {
    // A longer vector is cut to the array: 6 vertices of 8 bytes for a count of 4 copy 32 bytes.
    const size_t bytes = std::min<size_t>(vertices.size(), count_) * sizeof(vertex);
    if (use_vbo_ && buffer_ && mode == 1) {
        // This replaces the buffer's storage with one of exactly `bytes` bytes, so the vector has
        // to bring count_ vertices for later draws to stay inside it.
        glNamedBufferData(buffer_->name(), static_cast<GLsizeiptr>(bytes), vertices.data(), usage_);
        return;
    }
    if (use_vbo_ && buffer_ && mode == 2) {
        glNamedBufferSubData(buffer_->name(), 0, static_cast<GLsizeiptr>(bytes), vertices.data());
        return;
    }
    if (vertex* target = map_buffer()) std::memcpy(target, vertices.data(), bytes);
    unmap_buffer();
}

template class gl_vertex_array<gl_vertex_c4f_v2f>;
template class gl_vertex_array<gl_vertex_t2f_v2f>;
template class gl_vertex_array<gl_vertex_v2f>;
template void draw_client_vertices(const gl_vertex_c4f_v2f*, uint32_t, gl_enum, int32_t, int32_t);
template void draw_client_vertices(const gl_vertex_t2f_v2f*, uint32_t, gl_enum, int32_t, int32_t);
template void draw_client_vertices(const gl_vertex_v2f*, uint32_t, gl_enum, int32_t, int32_t);

}  // namespace kelm::gl
