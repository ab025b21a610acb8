/*
 * Turns shapes, given as functions from a point to a signed distance, into the pixels of a
 * picture. The shape and paint functions return closures that own copies of their arguments, so
 * they can be nested freely and outlive the call that made them. canvas::fill evaluates a shape at
 * the centre of each pixel, asks the paint for a colour where the shape covers it, and blends that
 * into the stored picture; later fills therefore lie over earlier ones. write_png takes the
 * finished picture through rgba_bytes, which undoes the premultiplied storage, and passes the rows
 * to libpng.
 */
#include "tools/skin_generator/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kelm::skin_generator {
namespace {

float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Projects the point onto the line and clamps to the ends. From (0,0) to (10,0), the point (13,4)
// gives t = 1.3, clamped to 1, and a distance of 5. A segment of no length counts as its first
// point.
float distance_to_segment(point p, point a, point b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float span = dx * dx + dy * dy;
    const float t = span > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / span, 0.0f, 1.0f) : 0.0f;
    return length(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The angle of a point around a centre in [0, 2 pi).
float angle_of(point p, point centre) {
    const float angle = std::atan2(p.y - centre.y, p.x - centre.x);
    return angle < 0 ? angle + 2 * std::numbers::pi_v<float> : angle;
}

// The double fmod brings negative differences into [0, 2 pi), so ranges across angle 0 work: from
// -0.8 to 0.8 the span is 1.6, and angle 6.0 has offset 0.52, inside. A sweep must stay below a
// whole turn, which would wrap to 0.
bool angle_within(float angle, float from, float to) {
    const float full = 2 * std::numbers::pi_v<float>;
    const float span = std::fmod(std::fmod(to - from, full) + full, full);
    const float offset = std::fmod(std::fmod(angle - from, full) + full, full);
    return offset <= span;
}

// Clamping first keeps the cast in range; 0.5 rounds to 128.
unsigned char to_byte(float value) {
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

shape circle(point centre, float radius) {
    return [=](point p) { return length(p.x - centre.x, p.y - centre.y) - radius; };
}

// Measures to a box shrunk by the radius, then grows the result by the radius, which rounds the
// corners. The radius must not exceed half the shorter side, or the shrunk box turns inside out.
shape rounded_box(point top_left, point bottom_right, float radius) {
    const point centre{(top_left.x + bottom_right.x) / 2, (top_left.y + bottom_right.y) / 2};
    const point half{(bottom_right.x - top_left.x) / 2 - radius, (bottom_right.y - top_left.y) / 2 - radius};
    return [=](point p) {
        const float qx = std::abs(p.x - centre.x) - half.x;
        const float qy = std::abs(p.y - centre.y) - half.y;
        // The first term is the distance outside the shrunk box, the second the depth inside it;
        // one of them is 0. At the centre of a 10-unit square with radius 2 this gives 0 - 3 - 2 =
        // -5.
        return length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

shape segment(point from, point to, float width) {
    return [=](point p) { return distance_to_segment(p, from, to) - width / 2; };
}

shape polygon(std::vector<point> corners) {
    // The sign of this sum tells the winding order, so that either order gives negative distances
    // inside.
    float area = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const point& a = corners[i];
        const point& b = corners[(i + 1) % corners.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const float winding = area >= 0 ? 1.0f : -1.0f;
    return [corners = std::move(corners), winding](point p) {
        float inside = -1e9f;
        float outside = 1e9f;
        for (size_t i = 0; i < corners.size(); ++i) {
            const point& a = corners[i];
            const point& b = corners[(i + 1) % corners.size()];
            // Neighbouring corners must differ: an edge of length 0 would divide by zero below.
            const float edge = length(b.x - a.x, b.y - a.y);
            const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            const float side = -winding * cross / edge;  // negative on the inner side
            // One positive side puts the point outside, which holds for convex polygons alone.
            inside = std::max(inside, side);
            outside = std::min(outside, distance_to_segment(p, a, b));
        }
        // Exact outside near the corners; the largest edge distance inside.
        return inside > 0 ? outside : inside;
    };
}

// Within the sweep the distance is taken to the circle line, beyond it to the nearer end point,
// which gives the round ends.
shape arc(point centre, float radius, float from, float to, float width) {
    const point start{centre.x + radius * std::cos(from), centre.y + radius * std::sin(from)};
    const point end{centre.x + radius * std::cos(to), centre.y + radius * std::sin(to)};
    return [=](point p) {
        const float along = angle_within(angle_of(p, centre), from, to)
                                ? std::abs(length(p.x - centre.x, p.y - centre.y) - radius)
                                : std::min(length(p.x - start.x, p.y - start.y), length(p.x - end.x, p.y - end.y));
        return along - width / 2;
    };
}

// The absolute value makes both sides of the edge count alike: a circle of radius 4.2 with width
// 1.7 becomes a ring from 3.35 to 5.05.
shape outline(shape inner, float width) {
    return [inner = std::move(inner), width](point p) { return std::abs(inner(p)) - width / 2; };
}

shape unite(std::vector<shape> parts) {
    return [parts = std::move(parts)](point p) {
        // With no parts the distance stays huge and nothing is drawn.
        float nearest = 1e9f;
        for (const shape& part : parts) nearest = std::min(nearest, part(p));
        return nearest;
    };
}

shape subtract(shape from, shape cut) {
    // Inside means inside the first shape and outside the second.
    return [from = std::move(from), cut = std::move(cut)](point p) { return std::max(from(p), -cut(p)); };
}

paint solid(color c) {
    return [c](point) { return c; };
}

paint vertical_gradient(color top, color bottom, float y0, float y1) {
    return [=](point p) {
        // y0 and y1 must differ, as their difference divides.
        const float t = std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f);
        return color{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                     top.a + (bottom.a - top.a) * t};
    };
}

canvas::canvas(int use_width, int use_height, int scale)
    : use_width_(use_width), use_height_(use_height), scale_(scale),
      pixels_(static_cast<size_t>(use_width * scale) * static_cast<size_t>(use_height * scale), color{0, 0, 0, 0}) {}

void canvas::fill(const shape& area, const paint& with) {
    const float unit = 1.0f / static_cast<float>(scale_);
    for (int y = 0; y < pixel_height(); ++y)
        for (int x = 0; x < pixel_width(); ++x) {
            const point at{(static_cast<float>(x) + 0.5f) * unit, (static_cast<float>(y) + 0.5f) * unit};
            // Coverage of a pixel from its centre's distance to the edge, in pixels.
            const float coverage = std::clamp(0.5f - area(at) * static_cast<float>(scale_), 0.0f, 1.0f);
            // Pixels whose centre is half a pixel or more outside are left alone, and the paint is
            // not asked. An edge through the centre gives 0.5.
            if (coverage <= 0) continue;
            const color c = with(at);
            const float a = c.a * coverage;
            color& under = pixels_[static_cast<size_t>(y) * static_cast<size_t>(pixel_width()) + static_cast<size_t>(x)];
            // Storing colour times alpha lets the same sum serve colour and alpha: white at half
            // coverage on a clear pixel is stored as 0.5 in all four channels.
            under = {c.r * a + under.r * (1 - a), c.g * a + under.g * (1 - a), c.b * a + under.b * (1 - a),
                     a + under.a * (1 - a)};
        }
}

std::vector<unsigned char> canvas::rgba_bytes() const {
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels_.size() * 4);
    for (const color& c : pixels_) {
        // A clear pixel is divided by 1 in place of 0 and comes out as transparent black.
        const float a = c.a > 0 ? c.a : 1.0f;
        bytes.insert(bytes.end(), {to_byte(c.r / a), to_byte(c.g / a), to_byte(c.b / a), to_byte(c.a)});
    }
    return bytes;
}

bool canvas::write_png(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const std::vector<unsigned char> bytes = rgba_bytes();
    bool written = false;
    // A libpng error jumps back here with a value other than 0 and skips the writing. The bytes
    // are made before this point, so the jump doesn't pass over their construction.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(pixel_width()), static_cast<png_uint_32>(pixel_height()), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int row = 0; row < pixel_height(); ++row)
            png_write_row(png, &bytes[static_cast<size_t>(row) * static_cast<size_t>(pixel_width()) * 4]);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first so that it runs whether or not the writing succeeded; it also reports
    // data that could not be flushed to the disk.
    return std::fclose(file) == 0 && written;
}

}  // namespace kelm::skin_generator
