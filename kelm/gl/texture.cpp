/*
 * Creates, fills, draws and copies GL textures whose name and shape live in a shared_texture
 * object. 2D and rectangle uploads go through specify_2d, which reuses storage of the same shape,
 * takes some from tex_manager's pool or allocates it; 3D uploads go through specify_3d. bind()
 * generates the GL name when there is none yet. In the 2D and rectangle classes, render_to gives
 * the target the source's shape and then draws the source into it through a framebuffer. On
 * release a managed name goes to tex_manager, while an unmanaged one is deleted at once.
 */
#include "kelm/gl/texture.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "kelm/config_singleton.h"
#include "kelm/gl/framebuffer.h"
#include "kelm/gl/gl_tools.h"
#include "kelm/gl/gl_vertex_array.h"
#include "kelm/gl/tex_manager.h"
#include "kelm/gl/texture_format.h"
#include "kelm/log.h"
#include "kelm/platform/opengl.h"

namespace kelm::gl {
namespace {

// Menu id that lets specify_2d take storage from the pool. It governs only the taking: released
// textures enter the pool whatever its setting.
constexpr int64_t tex_cache_recycler_switch = 31;

// Raised by specify_2d, specify_3d and generate_mipmaps through note_texel_change. Relaxed order
// is enough for a bare count, but seeing a new value does not make other memory written by that
// thread visible.
std::atomic<uint64_t> texel_changes{0};

// Acts on the texture bound to the target. A 2D texture with only level 0 is incomplete under GL's
// default minifying filter, which expects mipmaps, so GL_LINEAR is needed for it to be sampled.
void set_linear_clamped(GLenum target) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Renders `source` into `target` through a temporary framebuffer at the source's size.
void render_into(texture& target, texture& source, bool keep_handle) {
    framebuffer fb(0, true);
    fb.bind();
    fb.attach_in_context(target, 0, 0);
    if (keep_handle && target.is_valid()) fb.keep_texture(target);
    // draw() below covers the 0 to 1 square of its own projection, so the source fills this
    // viewport whatever its size.
    fb.push_viewport(0, 0, source.width(), source.height());
    // By default the fixed pipeline multiplies texels by the current colour, so white copies them
    // unchanged. The previous colour is not put back here.
    glColor4f(1, 1, 1, 1);
    source.draw(0, 0, 1, 1, true, false, false);
    fb.pop_viewport();
    fb.unbind();
}

}  // namespace

uint64_t texel_change_count() { return texel_changes.load(std::memory_order_relaxed); }

void note_texel_change() { texel_changes.fetch_add(1, std::memory_order_relaxed); }

// --- shared_texture ---

shared_texture::shared_texture(gl_enum target, bool managed)
    : managed_(managed), target_(target), internal_format_(GL_RGB) {}

// Managed names are handed on rather than deleted here, because the releasing thread may have no
// GL context. 1D and 3D names are queued instead of pooled; specify_3d does not ask the pool for
// storage. Name and size are zeroed only after recycle has copied them.
void shared_texture::release() {
    if (valid_) {
        if (!managed_)
            glDeleteTextures(1, &name_);
        else if (recyclable_ && target_ != GL_TEXTURE_1D && target_ != GL_TEXTURE_3D)
            tex_manager::instance().recycle(*this);
        else
            tex_manager::instance().queue_for_deletion(name_);
    }
    name_ = 0;
    width_ = 0;
    height_ = 0;
    valid_ = false;
}

// Widening the first factor keeps the product out of 32-bit arithmetic. At 24 bits per texel, 1024
// × 512 × 1 gives 1,572,864 bytes. The pool adds and later subtracts this figure, so a pooled
// texture's shape must not change.
int64_t shared_texture::storage_bytes() const {
    return int64_t{width_} * height_ * depth_ * (internal_format_bits(internal_format_) / 8);
}

// --- texture ---

texture::texture(gl_enum target, bool managed)
    : target_(target), shared_(std::make_shared<shared_texture>(target, managed)) {}

// A missing name is generated and the current context noted, which the pool compares later.
// Without a shared object an error is logged and nothing is bound. The result tells whether data
// was specified, so a fresh texture gets its name and still fails the assertion.
bool texture::bind() {
    if (!shared_) {
        log_error << log_module{"gl.texture"} << "texture::bind :: invalid texture.";
    } else {
        if (!shared_->valid_) {
            shared_->release();
            glGenTextures(1, &shared_->name_);
            shared_->context_ = platform::get_current_gl_context();
            shared_->valid_ = true;
        }
        glBindTexture(target_, shared_->name_);
    }
    return KELM_ASSERT(data_valid_);
}

void texture::unbind() {
    glBindTexture(target_, 0);
    glDisable(target_);
}

void texture::enable() { glEnable(target_); }

int32_t texture::width() const { return shared_ ? shared_->width_ : 0; }
int32_t texture::height() const { return shared_ ? shared_->height_ : 0; }

bool texture::is_valid() const { return shared_ && shared_->valid_; }

uint32_t texture::get_gl_name() const {
    if (!shared_) return 0;
    KELM_ASSERT(shared_->valid_, "valid_");
    return shared_->name_;
}

std::unique_ptr<texture> texture::clone() const {
    switch (type()) {
    case texture_type_2d:
        return std::make_unique<texture_2d>(static_cast<const texture_2d&>(*this));
    case texture_type_3d:
        return std::make_unique<texture_3d>(static_cast<const texture_3d&>(*this));
    case texture_type_rectangle:
        return std::make_unique<texture_rectangle>(static_cast<const texture_rectangle&>(*this));
    case texture_type_indexed:
        return std::make_unique<texture_indexed>(static_cast<const texture_indexed&>(*this));
    case texture_type_ui:
        return std::make_unique<texture_ui>(static_cast<const texture_ui&>(*this));
    default:
        return nullptr;
    }
}

// Lets go of the present storage, which other holders keep. The managed flag carries over, or
// becomes true if there was no shared object, and bind() fails its assertion until the next
// specify call.
void texture::recreate_shared() {
    const bool managed = shared_ ? shared_->managed_ : true;
    shared_ = std::make_shared<shared_texture>(target_, managed);
    data_valid_ = false;
}

bool texture::generate_mipmaps() {
    const int32_t kind = type();
    if (kind > 3 && kind != texture_type_ui) {
        KELM_ASSERT(false, "Texture type does not support mipmapping.");
        return false;
    }
    const uint32_t name = shared_ ? shared_->name_ : 0;
    if (name == 0) return false;
    note_texel_change();
    // Works by name, so nothing has to be bound. The uploads here set GL_LINEAR for minifying,
    // which ignores the extra levels until a mipmap filter is chosen.
    glGenerateTextureMipmap(name);
    return true;
}

void texture::copy_from_framebuffer(int32_t x, int32_t y, int32_t width, int32_t height, gl_enum internal_format,
                                    gl_enum format, gl_enum data_type) {
    // With null data this only provides storage of the right shape; the copy below fills it from
    // the framebuffer.
    specify_2d(width, height, format, internal_format, data_type, nullptr, false);
    if (!is_valid()) return;
    glBindTexture(target_, shared_->name_);
    glCopyTexSubImage2D(target_, 0, 0, 0, x, y, shared_->width_, shared_->height_);
    glBindTexture(target_, 0);
}

void texture::render_to(texture&) {}
void texture::load_texture_matrix(bool) {}

void texture::reset_texture_matrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// The texture stays bound afterwards, as specify_2d needs for the parameters it sets next. Null
// data leaves the old texels alone unless force is set; GL then reads the null pointer as offset 0
// if a pixel unpack buffer is bound.
void texture::update_texels(int32_t width, int32_t height, gl_enum format, gl_enum data_type, const void* data,
                            bool force) {
    bind();
    if (data || force) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(target_, 0, 0, 0, width, height, format, data_type, data);
    }
}

void texture::specify_2d(int32_t width, int32_t height, gl_enum format, gl_enum internal_format,
                         gl_enum data_type, const void* data, bool force) {
    if (!KELM_ASSERT(width > 0 && height > 0, "width_p > 0 && height_p > 0") || !shared_) return;
    // Set before bind() runs, since bind() asserts it.
    data_valid_ = true;
    note_texel_change();
    glEnable(target_);
    const auto same_shape = [&](const shared_texture& shared) {
        return shared.valid_ && shared.width_ == width && shared.height_ == height && shared.depth_ == 1 &&
               shared.internal_format_ == internal_format;
    };
    std::shared_ptr<shared_texture> recycled;
    // The pool is asked only when the present storage does not fit. Taking recycled storage drops
    // this texture's hold on the old one, which may itself enter the pool. With null data and no
    // force, the recycled storage still shows its former picture.
    if (!same_shape(*shared_) && shared_->managed_ &&
        config_singleton::instance().check_menu_id(tex_cache_recycler_switch))
        recycled = tex_manager::instance().take_recycled(width, height, 1, internal_format, target_);
    if (recycled) shared_ = std::move(recycled);
    // Tested again because shared_ may now be recycled storage, which matches and only needs new
    // texels. Otherwise the existing name, or a new one, is given storage of the new shape.
    if (same_shape(*shared_)) {
        update_texels(width, height, format, data_type, data, force);
    } else {
        bind();
        shared_->width_ = width;
        shared_->height_ = height;
        shared_->internal_format_ = internal_format;
        shared_->depth_ = 1;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(target_, 0, static_cast<GLint>(internal_format), width, height, 0, format, data_type, data);
    }
    set_linear_clamped(target_);
    glBindTexture(target_, 0);
    glDisable(target_);
    if (shared_->managed_ && shared_->valid_) tex_manager::instance().register_texture(this);
}

void texture::specify_3d(int32_t width, int32_t height, int32_t depth, gl_enum format, gl_enum internal_format,
                         gl_enum data_type, const void* data) {
    if (!KELM_ASSERT(width > 0 && height > 0 && depth > 0, "width_ > 0 && height_ > 0 && depth_ > 0") || !shared_)
        return;
    data_valid_ = true;
    note_texel_change();
    glEnable(target_);
    bind();
    set_linear_clamped(target_);
    glTexParameteri(target_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    shared_texture& shared = *shared_;
    // bind() has already run, so a newly generated name has width 0 and takes this branch. Storage
    // is allocated empty and filled below, which gives new and reused storage the same upload
    // step.
    if (!shared.valid_ || shared.width_ != width || shared.height_ != height || shared.depth_ != depth ||
        shared.internal_format_ != internal_format || shared.name_ == 0) {
        shared.width_ = width;
        shared.height_ = height;
        shared.depth_ = depth;
        shared.internal_format_ = internal_format;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage3D(target_, 0, static_cast<GLint>(internal_format), width, height, depth, 0, format, data_type,
                     nullptr);
    }
    if (data) glTexSubImage3D(target_, 0, 0, 0, 0, width, height, depth, format, data_type, data);
    glBindTexture(target_, 0);
    glDisable(target_);
}

void texture::unregister() {
    // managed_ is read from the shared object, so this must precede the reset. Afterwards width()
    // and height() give 0 and bind() logs an error.
    if (shared_ && shared_->managed_) tex_manager::instance().unregister_texture(this);
    data_valid_ = false;
    shared_.reset();
}

// --- texture_2d ---

texture_2d::texture_2d(bool managed) : texture(GL_TEXTURE_2D, managed) {}

void texture_2d::upload(int32_t width, int32_t height, const void* data, gl_enum format, gl_enum internal_format,
                        gl_enum data_type, bool) {
    specify_2d(width, height, format, internal_format, data_type, data, false);
}

std::array<gl_vertex_t2f_v2f, 4> texture_2d::quad(float x, float y, float w, float h, bool flipped, bool transpose) {
    // Texture coordinates of the corners by flipped and transpose.
    static constexpr float corners[2][2][8] = {
        {{0, 0, 0, 1, 1, 0, 1, 1}, {0, 0, 1, 0, 0, 1, 1, 1}},
        {{0, 1, 0, 0, 1, 1, 1, 0}, {1, 1, 1, 0, 0, 1, 0, 0}},
    };
    // Flipped alone turns v into 1 − v: the corner at (x, y) gets (0, 1) instead of (0, 0).
    // Transpose alone swaps u and v: the corner at (x, y + h) gets (1, 0) instead of (0, 1). The
    // order must match positions below, which run in triangle-strip order.
    const float* uv = corners[flipped ? 1 : 0][transpose ? 1 : 0];
    const float positions[8] = {x, y, x, y + h, x + w, y, x + w, y + h};
    std::array<gl_vertex_t2f_v2f, 4> vertices;
    for (int i = 0; i < 4; ++i) vertices[i] = {uv[2 * i], uv[2 * i + 1], positions[2 * i], positions[2 * i + 1]};
    return vertices;
}

void texture_2d::draw(float x, float y, float w, float h, bool push_ortho, bool, bool transpose) {
    if (!is_valid()) return;
    static gl_vertex_array<gl_vertex_t2f_v2f> vertices(false);
    if (vertices.count() != 4) vertices.resize(4, GL_STREAM_DRAW);
    if (push_ortho) gl_tools::instance().push_ortho(0, 1, 0, 1, -1, 1);
    glEnable(target_);
    bind();
    const std::array<gl_vertex_t2f_v2f, 4> corners = quad(x, y, w, h, flipped_, transpose);
    if (gl_vertex_t2f_v2f* mapped = vertices.map_buffer()) std::copy(corners.begin(), corners.end(), mapped);
    vertices.unmap_buffer();
    vertices.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    unbind();
    if (push_ortho) gl_tools::instance().pop_ortho();
}

void texture_2d::render_to(texture& source) {
    if (!source.is_valid()) return;
    upload(source.width(), source.height(), nullptr, GL_RGB, source.shared()->internal_format(), GL_UNSIGNED_BYTE);
    render_into(*this, source, false);
}

void texture_2d::load_texture_matrix(bool load_identity) {
    glMatrixMode(GL_TEXTURE);
    if (load_identity) glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// --- texture_ui ---

int32_t texture_ui::width() const { return scale_ != 0 ? texture::width() / scale_ : texture::width(); }
// The result is a whole number: a stored height of 301 at scale 2 gives 150. Scale 0 means
// unscaled and avoids a division by zero.
int32_t texture_ui::height() const { return scale_ != 0 ? texture::height() / scale_ : texture::height(); }

// --- texture_rectangle ---

texture_rectangle::texture_rectangle(bool managed) : texture(GL_TEXTURE_RECTANGLE, managed) {}

void texture_rectangle::upload(int32_t width, int32_t height, const void* data, gl_enum format,
                               gl_enum internal_format, gl_enum data_type, bool force) {
    specify_2d(width, height, format, internal_format, data_type, data, force);
}

void texture_rectangle::allocate(int32_t width, int32_t height, gl_enum internal_format) {
    // Matching storage is kept together with its texels, so a repeated call does not clear the
    // picture.
    if (is_valid() && texture::width() == width && texture::height() == height &&
        shared_->internal_format() == internal_format)
        return;
    upload(width, height, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE, false);
}

void texture_rectangle::draw(float x, float y, float w, float h, bool push_ortho, bool, bool transpose) {
    if (!is_valid() || !KELM_ASSERT(width() > 0 && height() > 0)) return;
    const auto tw = static_cast<float>(width());
    const auto th = static_cast<float>(height());
    // Rectangle textures are addressed in texels rather than from 0 to 1, so the far corner is
    // (tw, th).
    const float texels[8] = {0, 0, 0, th, tw, 0, tw, th};
    // Positions of the four texel corners by flipped_ and transpose.
    const float positions[2][2][8] = {
        {{x, y, x, y + h, x + w, y, x + w, y + h}, {x, y, x + w, y, x, y + h, x + w, y + h}},
        {{x, y + h, x, y, x + w, y + h, x + w, y}, {x + w, y + h, x, y + h, x + w, y, x, y}},
    };
    static constexpr GLubyte indices[] = {0, 1, 2, 3};
    if (push_ortho) gl_tools::instance().push_ortho(0, 1, 0, 1, -1, 1);
    glEnable(target_);
    bind();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The arrays lie in client memory, so no array or element buffer may be bound here: GL would
    // take the pointers as offsets into it.
    glVertexPointer(2, GL_FLOAT, 0, positions[flipped_ ? 1 : 0][transpose ? 1 : 0]);
    glTexCoordPointer(2, GL_FLOAT, 0, texels);
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    unbind();
    if (push_ortho) gl_tools::instance().pop_ortho();
}

void texture_rectangle::render_to(texture& source) {
    if (!source.is_valid()) return;
    const gl_enum format = source.shared()->internal_format();
    if (!is_valid() || width() != source.width() || height() != source.height() ||
        shared_->internal_format() != format)
        upload(source.width(), source.height(), nullptr, GL_RGB, format, GL_UNSIGNED_BYTE);
    render_into(*this, source, true);
}

void texture_rectangle::load_texture_matrix(bool load_identity) {
    glMatrixMode(GL_TEXTURE);
    if (load_identity) glLoadIdentity();
    const auto w = static_cast<float>(width());
    const auto h = static_cast<float>(height());
    if (flipped_) {
        // The later call applies first: v is scaled by −h and then shifted by h. With h = 400, a v
        // of 0.25 becomes −100 + 400 = 300, counted from the opposite edge.
        glTranslatef(0, h, 0);
        glScalef(w, -h, 1);
    } else {
        glScalef(w, h, 1);
    }
    glMatrixMode(GL_MODELVIEW);
}

// --- texture_3d ---

texture_3d::texture_3d(bool managed) : texture(GL_TEXTURE_3D, managed) {}

void texture_3d::upload(int32_t width, int32_t height, const void* data, gl_enum format, gl_enum internal_format,
                        gl_enum data_type, bool) {
    specify_3d(width, height, 1, format, internal_format, data_type, data);
}

void texture_3d::load_texture_matrix(bool load_identity) {
    glMatrixMode(GL_TEXTURE);
    if (load_identity) glLoadIdentity();
    if (shared_)
        glScalef(static_cast<float>(shared_->width()), static_cast<float>(shared_->height()),
                 static_cast<float>(shared_->depth()));
    else
        glScalef(0, 0, 0);
    glMatrixMode(GL_MODELVIEW);
}

// --- free functions ---

bool is_rectangle_texture(const texture* tex) {
    if (!tex) return false;
    const int32_t kind = tex->type();
    return kind == 4 || kind == 5 || kind == 6;
}

void gl_read_pixels(int32_t x, int32_t y, int32_t width, int32_t height, picture_rgb& picture, gl_enum format) {
    if (!KELM_ASSERT(width > 0 && height > 0, "width_ > 0 && height_ > 0")) return;
    // A picture that already has the size keeps its buffer; if a new one cannot be allocated,
    // nothing is read.
    if ((picture.width() != width || picture.height() != height || !picture.data()) && !picture.resize(width, height))
        return;
    // GL pads rows to 4 bytes by default. An RGB row 5 pixels wide would take 16 bytes instead of
    // 15, and the read would run past the tightly packed buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const int32_t components = format_components(format);
    if (components == 3) {
        glReadPixels(x, y, width, height, format, GL_UNSIGNED_BYTE, picture.data());
        return;
    }
    // The read buffer is sized by the format, then packed to three bytes per pixel.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) *
                                static_cast<size_t>(components));
    glReadPixels(x, y, width, height, format, GL_UNSIGNED_BYTE, pixels.data());
    uint8_t* out = picture.data();
    for (size_t i = 0; i < pixels.size(); i += static_cast<size_t>(components), out += 3)
        for (int32_t c = 0; c < 3; ++c) out[c] = pixels[i + static_cast<size_t>(std::min(c, components - 1))];
}

}  // namespace kelm::gl
