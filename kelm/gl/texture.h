#pragma once
// The texture handles the toolkit holds and draws, and the shared GL texture behind them.
// Copies of a handle name the same GL texture. A managed texture's GL name is never deleted by
// the thread that lets it go: the texture manager recycles its storage or queues the name for
// the per-frame flush. Everything but letting go of a managed texture runs on the GL thread.
//
// Texture coordinates follow the target: 2D textures in the unit square, rectangle textures in
// texels.

#include <array>
#include <cstdint>
#include <memory>

#include "kelm/gl/gl_vertex_array.h"
#include "kelm/gl/picture.h"

namespace kelm::gl {

using gl_enum = uint32_t;

// One GL texture name with its storage shape.
class shared_texture {
public:
    shared_texture(gl_enum target, bool managed);
    // Copies every member, the name included: the recycle pool takes over a name this way.
    shared_texture(const shared_texture&) = default;
    shared_texture& operator=(const shared_texture&) = delete;
    virtual ~shared_texture() { release(); }

    // Gives the name up: an unmanaged one is deleted at once (GL thread); a managed, recyclable
    // 2D or rectangle one goes to the pool; any other managed one is queued for deletion.
    void release();
    // Bytes of storage: width × height × depth × bits per texel / 8.
    int64_t storage_bytes() const;

    bool is_valid() const { return valid_; }
    bool is_managed() const { return managed_; }
    uint32_t name() const { return name_; }
    gl_enum target() const { return target_; }
    gl_enum internal_format() const { return internal_format_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t depth() const { return depth_; }

private:
    friend class texture;
    friend class tex_manager;

    bool valid_ = false;
    bool recyclable_ = true;
    bool managed_;
    gl_enum target_;
    gl_enum internal_format_;
    uint32_t name_ = 0;
    // The context the name was made in: names mean nothing in another one.
    void* context_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t depth_ = 0;
};

// How many times texels have changed in this process (an upload or copy into a texture, a
// framebuffer bound to draw into one): a picture that shows textures is the same as an earlier
// one only while this count stands. GL thread.
uint64_t texel_change_count();
void note_texel_change();

// Type ids of the texture classes.
enum texture_type : int32_t {
    texture_type_2d = 1,
    texture_type_3d = 2,
    texture_type_rectangle = 4,
    texture_type_indexed = 7,
    texture_type_ui = 8,
};

class texture {
public:
    virtual ~texture() = default;

    virtual int32_t type() const = 0;
    virtual bool is_type(int32_t type_id) const = 0;
    // Specifies storage and uploads texels when `data` is not null (or, for rectangle textures,
    // when `force` is set).
    virtual void upload(int32_t width, int32_t height, const void* data, gl_enum format, gl_enum internal_format,
                        gl_enum data_type, bool force = false) = 0;
    // One quad at (x, y, w, h) in the current colour; with `push_ortho` in the unit projection.
    // `immediate` is not used.
    virtual void draw(float x, float y, float w, float h, bool push_ortho, bool immediate, bool transpose) = 0;
    // Renders `source` into this texture at the source's size.
    virtual void render_to(texture& source);
    // Sets the GL texture matrix so that unit coordinates address this texture.
    virtual void load_texture_matrix(bool load_identity);
    // Identity texture matrix; the model-view matrix is selected again.
    virtual void reset_texture_matrix();

    // Binds the GL name, generating it on first use; whether storage was specified.
    bool bind();
    // Binds 0 and disables the target.
    void unbind();
    void enable();

    int32_t width() const;
    int32_t height() const;
    bool is_valid() const;
    uint32_t get_gl_name() const;
    // A new handle of the same class sharing the GL texture; null for an unknown type.
    std::unique_ptr<texture> clone() const;
    // A fresh shared texture in place of the current one, which goes when its last handle does.
    void recreate_shared();
    // 2D, 3D and ui textures; false with an assertion for rectangle kinds.
    bool generate_mipmaps();
    // Storage of width × height, then the region at (x, y) of the bound read framebuffer.
    void copy_from_framebuffer(int32_t x, int32_t y, int32_t width, int32_t height, gl_enum internal_format,
                               gl_enum format, gl_enum data_type);

    bool flipped() const { return flipped_; }
    void set_flipped(bool flipped) { flipped_ = flipped; }
    bool has_data() const { return data_valid_; }
    const std::shared_ptr<shared_texture>& shared() const { return shared_; }

protected:
    texture(gl_enum target, bool managed);
    texture(const texture&) = default;
    texture& operator=(const texture&) = delete;

    // Storage for a 2D or rectangle target: the same shape is re-used and only updated; other
    // shapes take pooled storage when allowed, else new storage.
    void specify_2d(int32_t width, int32_t height, gl_enum format, gl_enum internal_format, gl_enum data_type,
                    const void* data, bool force);
    void specify_3d(int32_t width, int32_t height, int32_t depth, gl_enum format, gl_enum internal_format,
                    gl_enum data_type, const void* data);
    // Leaves the manager's registry; by the destructors of managed 2D and rectangle kinds.
    void unregister();

    bool flipped_ = false;
    gl_enum target_;
    std::shared_ptr<shared_texture> shared_;
    bool data_valid_ = false;

private:
    void update_texels(int32_t width, int32_t height, gl_enum format, gl_enum data_type, const void* data,
                       bool force);
};

class texture_2d : public texture {
public:
    explicit texture_2d(bool managed = true);
    texture_2d(const texture_2d&) = default;
    ~texture_2d() override { unregister(); }

    int32_t type() const override { return texture_type_2d; }
    bool is_type(int32_t type_id) const override { return type_id == texture_type_2d; }
    void upload(int32_t width, int32_t height, const void* data, gl_enum format, gl_enum internal_format,
                gl_enum data_type, bool force = false) override;
    void draw(float x, float y, float w, float h, bool push_ortho, bool immediate, bool transpose) override;
    // The quad draw makes: corners (x, y), (x, y+h), (x+w, y), (x+w, y+h) as one triangle strip,
    // with the texture coordinates of the image upright or flipped, and transposed or not.
    static std::array<gl_vertex_t2f_v2f, 4> quad(float x, float y, float w, float h, bool flipped, bool transpose);
    void render_to(texture& source) override;
    // Unit coordinates address a 2D texture as they are: no scale, only the identity when asked.
    void load_texture_matrix(bool load_identity) override;
};

// A 2D texture whose reported size is its stored size divided by a scale (1; 0 leaves it).
class texture_ui : public texture_2d {
public:
    explicit texture_ui(bool managed = true) : texture_2d(managed) {}
    texture_ui(const texture_ui&) = default;

    int32_t type() const override { return texture_type_ui; }
    bool is_type(int32_t type_id) const override { return type_id == texture_type_ui || type_id == texture_type_2d; }
    int32_t width() const;
    int32_t height() const;
    void set_scale(int32_t scale) { scale_ = scale; }

private:
    int32_t scale_ = 1;
};

class texture_rectangle : public texture {
public:
    explicit texture_rectangle(bool managed = true);
    texture_rectangle(const texture_rectangle&) = default;
    ~texture_rectangle() override { unregister(); }

    int32_t type() const override { return texture_type_rectangle; }
    bool is_type(int32_t type_id) const override { return type_id == texture_type_rectangle; }
    void upload(int32_t width, int32_t height, const void* data, gl_enum format, gl_enum internal_format,
                gl_enum data_type, bool force = false) override;
    void draw(float x, float y, float w, float h, bool push_ortho, bool immediate, bool transpose) override;
    void render_to(texture& source) override;
    void load_texture_matrix(bool load_identity) override;
    // Storage of that shape unless the texture already has it.
    void allocate(int32_t width, int32_t height, gl_enum internal_format);
};

class texture_indexed : public texture_rectangle {
public:
    explicit texture_indexed(bool managed = true) : texture_rectangle(managed) {}
    texture_indexed(const texture_indexed&) = default;

    int32_t type() const override { return texture_type_indexed; }
    bool is_type(int32_t type_id) const override {
        return type_id == texture_type_indexed || type_id == texture_type_rectangle;
    }
};

class texture_3d : public texture {
public:
    explicit texture_3d(bool managed = true);
    texture_3d(const texture_3d&) = default;

    int32_t type() const override { return texture_type_3d; }
    bool is_type(int32_t type_id) const override { return type_id == texture_type_3d; }
    // Depth 1.
    void upload(int32_t width, int32_t height, const void* data, gl_enum format, gl_enum internal_format,
                gl_enum data_type, bool force = false) override;
    void draw(float, float, float, float, bool, bool, bool) override {}
    void load_texture_matrix(bool load_identity) override;
};

// True for the rectangle-coordinate kinds (type ids 4, 5 and 6).
bool is_rectangle_texture(const texture* tex);

// Reads a region of the bound read framebuffer into a three-byte picture, bottom row first.
// Formats of another component count are read at their own size and packed to RGB.
void gl_read_pixels(int32_t x, int32_t y, int32_t width, int32_t height, picture_rgb& picture, gl_enum format);

}  // namespace kelm::gl
