#pragma once
// A GL vertex buffer object. Its name is never deleted where the last holder lets go: it is
// queued and deleted by flush_pending_deletes, which the toolkit calls once per frame on the GL
// thread. GL thread only; the queue has no lock.

#include <cstdint>
#include <memory>

namespace kelm::gl {

using gl_enum = uint32_t;

class gl_vbo {
public:
    // A buffer of `size` bytes with the given usage, filled from `data` when not null; empty,
    // with the ERROR line "gl_vbo::create() failed.", when GL reports an error.
    static std::shared_ptr<gl_vbo> create(int64_t size, gl_enum usage, const void* data);
    // Deletes every queued name.
    static void flush_pending_deletes();
    // Names waiting for flush_pending_deletes.
    static size_t pending_delete_count();

    ~gl_vbo();
    gl_vbo(const gl_vbo&) = delete;
    gl_vbo& operator=(const gl_vbo&) = delete;

    // Binds to GL_ARRAY_BUFFER; unbind binds 0.
    void bind() const;
    void unbind() const;
    // Binds the buffer when another is bound and maps it; null when GL refuses. A mapped
    // buffer gives its mapping again.
    void* map(gl_enum access);
    // Unmaps and binds 0; nothing when the buffer is not mapped.
    void unmap();

    uint32_t name() const { return name_; }
    int64_t size() const { return size_; }

private:
    gl_vbo(uint32_t name, int64_t size) : name_(name), size_(size) {}
    void bind_for_mapping() const;

    uint32_t name_;
    int64_t size_;
    void* mapped_ = nullptr;
};

}  // namespace kelm::gl
