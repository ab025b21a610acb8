#pragma once
// Images in memory and their PNG files: four-byte RGBA pictures read from PNG (skin images,
// the application's images) and three-byte RGB pictures written to PNG (screenshots read back
// from GL). No other format is read or written. Nothing here needs a GL context.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kelm::gl {

// A width, a height and a tightly packed buffer of `depth` bytes per pixel; pixel (x, y) starts
// at byte (y × width + x) × depth. No buffer when the size is 0.
template <int32_t depth>
class basic_picture {
public:
    basic_picture() = default;
    basic_picture(const basic_picture& other);
    basic_picture(basic_picture&& other) noexcept { *this = std::move(other); }
    basic_picture& operator=(const basic_picture& other);
    basic_picture& operator=(basic_picture&& other) noexcept;
    ~basic_picture() = default;

    // A new buffer of the new size with undefined contents; the same size keeps the contents.
    // Negative sizes fail the assertion and change nothing. False when the buffer could not be
    // allocated (the picture is then empty).
    bool resize(int32_t width, int32_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    static constexpr int32_t bytes_per_pixel() { return depth; }
    int64_t row_bytes() const { return int64_t{width_} * depth; }
    int64_t size() const { return row_bytes() * height_; }
    uint8_t* data() { return buffer_.get(); }
    const uint8_t* data() const { return buffer_.get(); }
    uint8_t* pixel(int32_t x, int32_t y) { return buffer_.get() + (int64_t{y} * width_ + x) * depth; }
    const uint8_t* pixel(int32_t x, int32_t y) const { return buffer_.get() + (int64_t{y} * width_ + x) * depth; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
};

using picture_rgba = basic_picture<4>;
using picture_rgb = basic_picture<3>;

namespace picture {

// Reads a PNG file into RGBA bytes: 16-bit channels become 8-bit, palettes and low bit depths
// are expanded, a transparency chunk becomes alpha, gray becomes RGB, a gamma chunk is applied
// for a 2.2 screen. Pixels with alpha 0 are made black. With `flip` the image's first row is
// the picture's last (as GL textures expect). False, with an ERROR line for a file that is
// there but unusable, when it cannot be read; the picture may then be resized already.
bool load_png(const std::string& path, picture_rgba& picture, bool flip);
// The same over the bytes of a PNG file; `label` names it in log lines.
bool load_png(std::span<const uint8_t> bytes, const std::string& label, picture_rgba& picture, bool flip);

// Writes an 8-bit RGB PNG, the picture's last row first (a picture read from GL, bottom row
// first, becomes an upright image). Written to a temporary name in the same folder and renamed
// over `path` only when complete, so a failure never leaves a partial file.
bool save_png(const std::string& path, const picture_rgb& picture);

// The largest width or height accepted by load_png: larger images could not become textures.
// 16384 until the first GL context sets the driver's texture size limit.
int32_t max_side();
void set_max_side(int32_t side);

}  // namespace picture

}  // namespace kelm::gl
