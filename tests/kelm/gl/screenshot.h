#pragma once
// Reads the current GL context's back buffer and saves it as a PNG for a human look.

#include <GL/glew.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_writer.h"

namespace kelm::gl::test {

using kelm::test::screenshot_folder;

// RGBA rows from the bottom up, as glReadPixels gives them.
inline std::vector<unsigned char> read_back_buffer(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

inline bool save_png(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgba) {
    // GL's rows go bottom up.
    return kelm::test::write_png(path, width, height, 4, [&](int y) {
        return &rgba[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4];
    });
}

}  // namespace kelm::gl::test
