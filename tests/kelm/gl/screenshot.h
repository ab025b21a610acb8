#pragma once
// Reads the current GL context's back buffer and saves it as a PNG for a human look.

#include <GL/glew.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kelm::gl::test {

// The folder of a test program's saved pictures, made when missing.
inline std::filesystem::path screenshot_folder(const std::string& test_program) {
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / test_program;
    std::filesystem::create_directories(folder);
    return folder;
}

// RGBA rows from the bottom up, as glReadPixels gives them.
inline std::vector<unsigned char> read_back_buffer(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

inline bool save_png(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgba) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int row = height - 1; row >= 0; --row)  // GL's rows go bottom up
            png_write_row(png, &rgba[static_cast<size_t>(row) * static_cast<size_t>(width) * 4]);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

}  // namespace kelm::gl::test
