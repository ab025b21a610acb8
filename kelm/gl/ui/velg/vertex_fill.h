#pragma once
// What the item classes' vertex fills share: the named colours, vertex colours made from the
// interface's and the items' colours, strips and frames, the fill length of a value bar and the
// scope that keeps a vertex list mapped while it is written.

#include <array>

#include "kelm/gl/ui/velg/velg_types.h"
#include "kelm/gl/ui/velg/vertex_list.h"

namespace kelm::velg {

inline constexpr rgba state_red{0.9, 0.0, 0.0, 1.0};
inline constexpr rgba state_amber{0.89, 0.65, 0.0, 1.0};
inline constexpr rgba state_green{0.32, 0.68, 0.45, 1.0};
inline constexpr rgba frame_grey{0.16, 0.16, 0.16, 1.0};
inline constexpr rgba dark_frame_grey{0.1, 0.1, 0.1, 1.0};
inline constexpr rgba row_grey_even{0.1176, 0.1176, 0.1176, 1.0};
inline constexpr rgba row_grey_odd{0.1764, 0.1764, 0.1764, 1.0};
inline constexpr rgba selected_row_red{0.5372, 0.2313, 0.2313, 1.0};
inline constexpr rgba white{1.0, 1.0, 1.0, 1.0};

using vertex_color = std::array<float, 4>;

// The colour's RGB times `factor`, with the alpha given.
vertex_color rgb_of(const rgba& color, double alpha, double factor = 1.0);
// The colour with its own alpha times `alpha`.
vertex_color faded(const rgba& color, double alpha);

// Colours `count` vertices from `first`.
void paint(vertex_c4f_v2f* vertices, int count, const vertex_color& color);

// Four vertices at `first` as a strip over the rectangle (x1, y1)-(x2, y2): (x1, y1), (x1, y2),
// (x2, y1), (x2, y2).
template <typename vertex>
void put_strip(vertex* first, float x1, float y1, float x2, float y2) {
    first[0].x = x1, first[0].y = y1;
    first[1].x = x1, first[1].y = y2;
    first[2].x = x2, first[2].y = y1;
    first[3].x = x2, first[3].y = y2;
}

// A strip over (x1, y1)-(x2, y2) in one colour.
void put_quad(vertex_c4f_v2f* first, int x1, int y1, int x2, int y2, const vertex_color& color);

// Vertices 0 to 7: the rectangle at `position` of `size`, then the same inset by one pixel.
template <typename vertex>
void put_frame_quads(vertex* vertices, vec2i position, vec2i size) {
    const int x = position.x, y = position.y, w = size.x, h = size.y;
    put_strip(vertices, float(x), float(y), float(x + w), float(y + h));
    put_strip(vertices + 4, float(x + 1), float(y + 1), float(x + w - 1), float(y + h - 1));
}

// Pixels of a value bar `width` wide with a one-pixel border: the share of the value in its
// range of width - 2, truncated; the full length at or above the maximum and for a range whose
// maximum does not exceed its minimum; never below 0.
int bar_fill_length(double value, double min_value, double max_value, int width);

// Maps a vertex list for the scope; the storage is null for a list without vertices.
template <typename vertex>
class mapped_vertices {
public:
    explicit mapped_vertices(vertex_list<vertex>& list) : list_(list), data_(list.map()) {}
    ~mapped_vertices() { list_.unmap(); }
    mapped_vertices(const mapped_vertices&) = delete;
    mapped_vertices& operator=(const mapped_vertices&) = delete;

    vertex* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    vertex_list<vertex>& list_;
    vertex* data_;
};

}  // namespace kelm::velg
