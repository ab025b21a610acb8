#pragma once
// Writes small PNG files of any colour type and bit depth for the loader's tests, seeds and
// benchmarks.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelm::gl::test {

struct png_fixture {
    uint32_t width = 1;
    uint32_t height = 1;
    int bit_depth = 8;
    int color_type = PNG_COLOR_TYPE_RGB;
    std::vector<uint8_t> rows{};         // packed rows, top first, as libpng takes them
    std::vector<png_color> palette{};
    std::vector<uint8_t> transparency{};  // tRNS entries of a palette
};

inline bool write_png(const std::string& path, const png_fixture& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool written = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, image.width, image.height, image.bit_depth, image.color_type, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!image.palette.empty())
            png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
        if (!image.transparency.empty())
            png_set_tRNS(png, info, image.transparency.data(), static_cast<int>(image.transparency.size()), nullptr);
        png_write_info(png, info);
        const size_t row_bytes = image.rows.size() / image.height;
        for (uint32_t row = 0; row < image.height; ++row)
            png_write_row(png, image.rows.data() + row * row_bytes);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

}  // namespace kelm::gl::test
