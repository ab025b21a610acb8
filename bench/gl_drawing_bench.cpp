// The GL drawing layer's costs: PNG pictures of skin sizes decoded and uploaded as textures,
// beside a plain libpng decode of the same bytes in the same run (the peer); a face loaded and
// its distance-field atlas built; and 10,000 glyphs laid out and drawn into a framebuffer.
// Needs an X display with GL (xvfb-run).

#include <benchmark/benchmark.h>
#include <png.h>

#include <GL/glew.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/gl_benchmark_main.h"
#include "kelm/gl/font_loader.h"
#include "kelm/gl/font_manager.h"
#include "kelm/gl/framebuffer.h"
#include "kelm/gl/gl_tools.h"
#include "kelm/gl/picture.h"
#include "kelm/gl/tex_manager.h"
#include "kelm/gl/texture.h"
#include "tests/kelm/gl/png_writer.h"

namespace {

using namespace kelm::gl;

// A picture of the given side with detail that compresses like artwork: gradients and noise.
std::vector<uint8_t> png_bytes(uint32_t side) {
    kelm::gl::test::png_fixture image{.width = side, .height = side, .color_type = PNG_COLOR_TYPE_RGBA};
    image.rows.resize(size_t{side} * side * 4);
    uint32_t noise = 12345;
    for (size_t i = 0; i < image.rows.size(); ++i) {
        // Starts from a fixed seed and wraps modulo 2^32, so a given side yields the same bytes in
        // every benchmark and run, and the decoders are compared on equal input.
        noise = noise * 1103515245u + 12345u;
        // The column, i / 4 % side, sets a left-to-right ramp, and bits 16 to 19 of the generator
        // add 0 to 15. At side 32 the last column gives 31 * 255 / 32 = 247, so a sum can reach
        // 262, which the cast wraps to 6. Alpha is filled the same way as the colours.
        image.rows[i] = static_cast<uint8_t>((i / 4 % side) * 255 / side + ((noise >> 16) & 15));
    }
    const std::string path = (std::filesystem::temp_directory_path() / "kestrix_png_bench.png").string();
    kelm::gl::test::write_png(path, image);
    // The file is read back into memory here, so the timed loops never touch the disk.
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    FILE* file = std::fopen(path.c_str(), "rb");
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    std::filesystem::remove(path);
    // Drops the unread tail after a short read, so no zero padding is passed on as PNG data.
    bytes.resize(got);
    return bytes;
}

void decode_with_picture(benchmark::State& state) {
    const std::vector<uint8_t> bytes = png_bytes(static_cast<uint32_t>(state.range(0)));
    // Kept outside the loop, so every iteration decodes into the same object.
    picture_rgba picture;
    for (auto _ : state) benchmark::DoNotOptimize(picture::load_png(bytes, "bench", picture, true));
}

void decode_and_upload(benchmark::State& state) {
    const std::vector<uint8_t> bytes = png_bytes(static_cast<uint32_t>(state.range(0)));
    picture_rgba picture;
    for (auto _ : state) {
        picture::load_png(bytes, "bench", picture, true);
        texture_ui skin;
        skin.upload(picture.width(), picture.height(), picture.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        // GL may queue the upload and return at once; waiting here charges its cost to the
        // iteration that issued it.
        glFinish();
    }
    // Cleanup follows the loop and so stays out of the measured time.
    tex_manager::instance().clear_pool();
    tex_manager::instance().flush_deleted_textures();
}

// The peer: libpng's own simplified reader into RGBA, nothing else.
void plain_libpng_decode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = png_bytes(static_cast<uint32_t>(state.range(0)));
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        png_image image{};
        // libpng checks this field before it reads anything, so it has to be set first.
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        // Reading the header fills in the file's own format. It is replaced before PNG_IMAGE_SIZE,
        // which depends on it: side 512 in RGBA needs 512 * 512 * 4 = 1,048,576 bytes.
        image.format = PNG_FORMAT_RGBA;
        // Allocates in the first iteration only, as the size stays the same afterwards.
        pixels.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void font_load_and_atlas(benchmark::State& state) {
    const char* faces[] = {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    // The first argument indexes the array above, so only 0 and 1 are valid; the second is the
    // pixel size.
    const std::string path = faces[state.range(0)];
    const auto size = static_cast<int32_t>(state.range(1));
    font_loader loader;
    for (auto _ : state) {
        std::shared_ptr<font_face> loaded = loader.load(path, size);
        glFinish();
        benchmark::DoNotOptimize(loaded.get());
    }
    state.SetLabel(std::filesystem::path(path).stem().string() + " at " + std::to_string(size) + " px");
}

constexpr size_t glyph_count = 10000;

std::string ten_thousand_glyphs() {
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789. ";
    std::string text;
    while (text.size() < glyph_count) text += line;
    // The line has 56 characters, so the loop stops at 179 copies, 10,024 characters, and this
    // cuts them to exactly 10,000, spaces included.
    text.resize(glyph_count);
    return text;
}

void text_layout(benchmark::State& state) {
    // Looked up once before the loop, so only the layout is timed.
    const font* face = font_manager::instance().get_font({"arial", 11});
    const std::string text = ten_thousand_glyphs();
    for (auto _ : state) benchmark::DoNotOptimize(face->prepare_text(text));
    // Counts characters, which makes the report show a rate per character rather than per text.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * glyph_count));
}

void text_layout_and_draw(benchmark::State& state) {
    const font_description description{"arial", 11};
    const std::string text = ten_thousand_glyphs();
    texture_rectangle target;
    // Null data reserves storage without filling it; the texture is only drawn into.
    target.upload(1024, 1024, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, true);
    framebuffer fb(0, true);
    fb.bind();
    fb.attach_texture(target, 0, 0);
    fb.push_viewport(0, 0, 1024, 1024);
    // Spans the same 1024 units as the viewport, so one unit covers one pixel.
    gl_tools::instance().push_ortho(0, 1024, 1024, 0, -1, 1);
    for (auto _ : state) {
        font_manager::instance().draw_text(text, 0, 0, description, 0);
        glFinish();
    }
    // Undone in reverse order of the setup, since the context is shared with the benchmarks that
    // run after this one.
    gl_tools::instance().pop_ortho();
    fb.pop_viewport();
    fb.unbind();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * glyph_count));
}

BENCHMARK(decode_with_picture)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(decode_and_upload)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_libpng_decode)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);
// Each pair is face index, then pixel size.
BENCHMARK(font_load_and_atlas)->Args({0, 32})->Args({1, 32})->Args({0, 16})->Unit(benchmark::kMillisecond);
BENCHMARK(text_layout)->Unit(benchmark::kMillisecond);
BENCHMARK(text_layout_and_draw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_gl_benchmarks("kestrix gl drawing bench", argc, argv); }
