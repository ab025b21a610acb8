/*
 * Holds pictures with a fixed number of bytes per pixel, and reads and writes them as PNG through
 * libpng. load_png checks the signature, decodes straight into the picture as 8-bit RGBA and
 * clears the colour of transparent pixels; save_png encodes RGB into a side file and renames it.
 * libpng errors jump back to the setjmp in decode or encode, so what needs cleaning up belongs to
 * their callers, load_png and write_file. Loads share only the size limit, which is atomic.
 */
#include "kelm/gl/picture.h"

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "kelm/log.h"

namespace kelm::gl {

template <int32_t depth>
basic_picture<depth>::basic_picture(const basic_picture& other) {
    *this = other;
}

template <int32_t depth>
basic_picture<depth>& basic_picture<depth>::operator=(const basic_picture& other) {
    if (this == &other) return *this;
    // A failed allocation leaves this picture 0 by 0; a source without pixels only passes on its
    // size.
    if (resize(other.width_, other.height_) && other.buffer_)
        std::memcpy(buffer_.get(), other.buffer_.get(), static_cast<size_t>(size()));
    return *this;
}

template <int32_t depth>
basic_picture<depth>& basic_picture<depth>::operator=(basic_picture&& other) noexcept {
    // Without this test a self-move would set its own size to 0.
    if (this == &other) return *this;
    width_ = other.width_;
    height_ = other.height_;
    buffer_ = std::move(other.buffer_);
    other.width_ = 0;
    other.height_ = 0;
    return *this;
}

template <int32_t depth>
bool basic_picture<depth>::resize(int32_t width, int32_t height) {
    if (!KELM_ASSERT(width >= 0 && height >= 0)) return false;
    if (width == width_ && height == height_ && (buffer_ || size() == 0)) return true;
    // The old buffer goes before the new one is made, so the two never take memory together; a
    // failed allocation therefore leaves an empty picture.
    buffer_.reset();
    width_ = 0;
    height_ = 0;
    // 64-bit, since 40000 by 30000 pixels of 4 bytes make 4,800,000,000, more than an int32_t
    // holds. New bytes are not initialised.
    const int64_t bytes = int64_t{width} * height * depth;
    if (bytes > 0) {
        buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
        if (!buffer_) return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

template class basic_picture<3>;
template class basic_picture<4>;

namespace picture {
namespace {

constexpr size_t png_signature_bytes = 8;
// In pixels: at this limit a square RGBA picture takes 16384 * 16384 * 4 bytes, which is 1024 MB.
constexpr int32_t default_max_side = 16384;
std::atomic<int32_t> max_side_value{default_max_side};

// libpng reports errors by longjmp to the point set in the decoding frame; warnings are dropped.
void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

struct byte_source {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

void read_from_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<byte_source*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only with enough bytes. The position
    // starts at 8 in a span of at least 8 and never passes its end, so the subtraction cannot
    // wrap: 100 bytes at position 90 refuse a request for 13.
    if (count > source->bytes.size() - source->position) png_error(png, "unexpected end of file");
    std::memcpy(out, source->bytes.data() + source->position, count);
    source->position += count;
}

// The transformations that turn any PNG into 8-bit RGBA.
void request_rgba(png_structp png, png_infop info) {
    const int bit_depth = png_get_bit_depth(png, info);
    const int color_type = png_get_color_type(png, info);
    if (bit_depth == 16) png_set_strip_16(png);
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (bit_depth < 8) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    double file_gamma = 0.0;
    // With a file gamma of 0.45455 the product with 2.2 is about 1 and values stay as they are;
    // files without gAMA are not corrected.
    if (png_get_gAMA(png, info, &file_gamma)) png_set_gamma(png, 2.2, file_gamma);
    // Three channels gain an opaque alpha.
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Makes the info reflect the transformations; the row size check in allocate_rows relies on
    // it.
    png_read_update_info(png, info);
}

// What a decode ends in; the frame that calls setjmp holds nothing with a destructor.
enum class decode_result { ok, png_error, too_large, no_memory };

struct decode_job {
    png_structp png = nullptr;
    png_infop info = nullptr;
    picture_rgba* picture = nullptr;
    bool flip = false;
    std::vector<png_bytep> rows;
};

decode_result allocate_rows(decode_job& job) {
    const png_uint_32 width = png_get_image_width(job.png, job.info);
    const png_uint_32 height = png_get_image_height(job.png, job.info);
    // Read once, so both sides meet the same limit even if set_max_side runs meanwhile.
    const auto limit = static_cast<png_uint_32>(max_side());
    // Sizes are 64-bit and bounded before anything is allocated.
    if (width > limit || height > limit) return decode_result::too_large;
    // libpng writes rows straight into the picture, so a row must take exactly 4 bytes per pixel,
    // 400 for a width of 100; longer rows would overrun it.
    if (png_get_rowbytes(job.png, job.info) != size_t{width} * 4) return decode_result::png_error;
    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    if ((job.picture->width() != w || job.picture->height() != h || !job.picture->data()) &&
        !job.picture->resize(w, h))
        return decode_result::no_memory;
    job.rows.resize(height);
    for (png_uint_32 i = 0; i < height; ++i) {
        // Flipping 3 rows sends file rows 0, 1, 2 to picture rows 2, 1, 0.
        const png_uint_32 target = job.flip ? height - 1 - i : i;
        job.rows[i] = job.picture->data() + int64_t{target} * job.picture->row_bytes();
    }
    return decode_result::ok;
}

decode_result decode(decode_job& job, byte_source& source) {
    // Must come before the libpng calls that can fail; an error returns here a second time with a
    // nonzero value. The picture may by then be resized and partly overwritten.
    if (setjmp(png_jmpbuf(job.png))) return decode_result::png_error;
    png_set_read_fn(job.png, &source, read_from_bytes);
    // load_png has checked the signature and the source starts behind it; without this call libpng
    // would expect to read it again.
    png_set_sig_bytes(job.png, png_signature_bytes);
    png_read_info(job.png, job.info);
    request_rgba(job.png, job.info);
    const decode_result rows = allocate_rows(job);
    if (rows != decode_result::ok) return rows;
    png_read_image(job.png, job.rows.data());
    png_read_end(job.png, nullptr);
    return decode_result::ok;
}

// Fully transparent pixels carry no colour.
void clear_transparent(picture_rgba& picture) {
    uint8_t* pixel = picture.data();
    for (int64_t i = 0; i < int64_t{picture.width()} * picture.height(); ++i, pixel += 4)
        if (pixel[3] == 0) pixel[0] = pixel[1] = pixel[2] = 0;
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // fread gives 0 both at the end and on an error; ferror tells them apart. An empty file
    // succeeds here and fails load_png's signature test.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

struct encode_job {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const picture_rgb* picture = nullptr;
    FILE* file = nullptr;
};

bool encode(encode_job& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    const picture_rgb& picture = *job.picture;
    png_init_io(job.png, job.file);
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(picture.width()),
                 static_cast<png_uint_32>(picture.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    // Row 0 is the bottom of the saved image, so it is written last.
    for (int32_t row = picture.height() - 1; row >= 0; --row)
        png_write_row(job.png, const_cast<png_bytep>(picture.pixel(0, row)));
    png_write_end(job.png, nullptr);
    return true;
}

bool write_file(const std::string& path, const picture_rgb& picture) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    encode_job job;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    job.picture = &picture;
    job.file = file;
    const bool written = job.info && encode(job);
    png_destroy_write_struct(&job.png, &job.info);
    // fclose comes first so that it runs even after a failed encode; it also reports data that
    // could not be flushed.
    return (std::fclose(file) == 0) && written;
}

}  // namespace

int32_t max_side() { return max_side_value.load(); }
void set_max_side(int32_t side) { max_side_value.store(side > 0 ? side : default_max_side); }

bool load_png(std::span<const uint8_t> bytes, const std::string& label, picture_rgba& picture, bool flip) {
    if (bytes.size() < png_signature_bytes || png_sig_cmp(bytes.data(), 0, png_signature_bytes) != 0) {
        log_error << "PNG error: \nnot a valid PNG file : " << label;
        return false;
    }
    decode_job job;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    if (!job.info) {
        png_destroy_read_struct(&job.png, nullptr, nullptr);
        return false;
    }
    job.picture = &picture;
    job.flip = flip;
    byte_source source{bytes, png_signature_bytes};
    const decode_result result = decode(job, source);
    // Taken before the structs are destroyed, as the size message below needs them.
    const int64_t width = png_get_image_width(job.png, job.info);
    const int64_t height = png_get_image_height(job.png, job.info);
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    switch (result) {
    case decode_result::ok:
        clear_transparent(picture);
        return true;
    case decode_result::png_error:
        log_error << "PNG CRC error in file : " << label;
        return false;
    case decode_result::too_large:
    case decode_result::no_memory:
        // 20000 by 20000 pixels report 1525MB. A refusal by the size limit gives this same
        // message.
        log_error << "PNG ERROR - " << label << " - not enough memory to allocate : " << ((width * height * 4) >> 20)
                  << "MB";
        return false;
    }
    return false;
}

bool load_png(const std::string& path, picture_rgba& picture, bool flip) {
    std::vector<uint8_t> bytes;
    if (path.size() < 3 || !read_file(path, bytes)) return false;
    return load_png(bytes, path, picture, flip);
}

bool save_png(const std::string& path, const picture_rgb& picture) {
    if (picture.width() <= 0 || picture.height() <= 0) return false;
    // Written beside the target and renamed over it, so path never holds a half-written picture
    // and an existing file survives a failed encode.
    const std::string partial = path + ".partial";
    if (!write_file(partial, picture)) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (!error) return true;
    std::filesystem::remove(partial, error);
    return false;
}

}  // namespace picture

}  // namespace kelm::gl
