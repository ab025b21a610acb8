#pragma once
// Writes 8-bit pictures of the tests as PNG files, row by row, into a test program's folder of
// saved pictures.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace kelm::test {

// The folder of a test program's saved pictures, made when missing.
inline std::filesystem::path screenshot_folder(const std::string& test_program) {
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / test_program;
    std::filesystem::create_directories(folder);
    return folder;
}

// `row(y)` gives the y-th row from the top, `channels` bytes a pixel (3: RGB, 4: RGBA).
inline bool write_png(const std::filesystem::path& path, int width, int height, int channels,
                      const std::function<const uint8_t*(int)>& row) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, const_cast<uint8_t*>(row(y)));
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

}  // namespace kelm::test
