#pragma once
// The vertices an item fills for its drawing, in the three layouts the GL half draws: plain
// records of floats kept in client memory, mapped for writing between map and unmap. The core
// fills them and reads them in tests; the painter hands them to GL as they are. The storage is
// made by the first resize: most items of a large table are never drawn.

#include <cstdint>
#include <vector>

#include "kelm/gl/ui/velg/on_demand.h"
#include "kelm/log.h"

namespace kelm::velg {

struct vertex_t2f_v2f {
    float u = 0, v = 0, x = 0, y = 0;
};
struct vertex_v2f {
    float x = 0, y = 0;
};
struct vertex_c4f_v2f {
    float r = 1, g = 1, b = 1, a = 1, x = 0, y = 0;
};
static_assert(sizeof(vertex_t2f_v2f) == 16 && sizeof(vertex_v2f) == 8 && sizeof(vertex_c4f_v2f) == 24);

// GL primitive codes the draw ranges name.
inline constexpr int primitive_points = 0;
inline constexpr int primitive_lines = 1;
inline constexpr int primitive_line_loop = 2;
inline constexpr int primitive_line_strip = 3;
inline constexpr int primitive_triangles = 4;
inline constexpr int primitive_triangle_strip = 5;
inline constexpr int primitive_triangle_fan = 6;

template <typename vertex>
class vertex_list {
public:
    // New vertices are zero (coloured ones opaque white at (0, 0)); old ones keep their contents.
    void resize(uint32_t count) {
        if (count > 0 || vertices_.exists()) vertices_.edit().resize(count);
    }
    // The storage to write, null when the list is empty. A second map before the unmap is
    // reported and answers the storage all the same.
    vertex* map() {
        KELM_ASSERT(!mapped_, "gl_vertex_array::map_buffer : a buffer is already mapped");
        mapped_ = true;
        std::vector<vertex>* made = vertices_.if_made();
        return made && !made->empty() ? made->data() : nullptr;
    }
    void unmap() {
        KELM_ASSERT(mapped_, "gl_vertex_array::unmap_buffer : no buffer was mapped");
        mapped_ = false;
    }
    bool is_mapped() const { return mapped_; }
    uint32_t count() const { return static_cast<uint32_t>(vertices_.get().size()); }
    const vertex* data() const { return vertices_.get().data(); }
    const vertex& operator[](size_t index) const { return vertices_.get()[index]; }

private:
    on_demand<std::vector<vertex>> vertices_;
    bool mapped_ = false;
};

}  // namespace kelm::velg
