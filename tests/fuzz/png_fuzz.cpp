// The PNG loader over any bytes: skin images and pictures come from files anyone can replace.
// A decode either fails or yields a picture of the size its header gives, fully written.

#include "kelm/gl/picture.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet_log();
    // Large enough for every skin image, small enough that a lying header cannot exhaust memory.
    kelm::gl::picture::set_max_side(2048);
    kelm::gl::picture_rgba picture;
    const bool flip = size > 0 && (data[size - 1] & 1) != 0;
    if (!kelm::gl::picture::load_png(std::span(data, size), "fuzz input", picture, flip)) return 0;
    kelm::fuzz::require(picture.width() > 0 && picture.height() > 0 && picture.data() != nullptr,
                  "a picture without pixels reported as loaded");
    kelm::fuzz::require(picture.width() <= 2048 && picture.height() <= 2048, "a picture beyond the size limit");
    // Fully transparent pixels carry no colour.
    for (int64_t i = 0; i < picture.size(); i += 4) {
        const uint8_t* pixel = picture.data() + i;
        kelm::fuzz::require(pixel[3] != 0 || (pixel[0] | pixel[1] | pixel[2]) == 0, "colour left under alpha 0");
    }
    return 0;
}
