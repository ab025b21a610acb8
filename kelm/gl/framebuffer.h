#pragma once
// Framebuffer objects for rendering into textures. A framebuffer's GL objects belong to each
// context that uses it: they are made lazily in the current context, kept in that context's
// record, and always deleted in that same context, also when the framebuffer is destroyed on
// another thread (the deletion is then posted to the context).
//
// All records and every framebuffer's set of contexts are guarded by one process-wide mutex,
// so that destroying a framebuffer and destroying a context never wait for each other's locks.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "kelm/gl/texture.h"

namespace kelm::gl {

class gl_context;
class framebuffer;

inline constexpr uint32_t max_color_attachments = 8;
inline constexpr uint32_t max_renderbuffers = 10;

// Guards every framebuffer's contexts and every context's framebuffer records.
std::recursive_mutex& framebuffer_links_mutex();

// The GL objects of one framebuffer in one context; owned by the context.
struct framebuffer_context_data {
    using rectangle = std::array<int32_t, 4>;  // x, y, width, height

    // Enters the context into the framebuffer's contexts.
    framebuffer_context_data(gl_context* owner, framebuffer* owner_fb);
    // Deletes the GL objects (the owning context is current) and, unless the framebuffer has
    // already let go of the context, leaves the framebuffer's contexts.
    ~framebuffer_context_data();
    framebuffer_context_data(const framebuffer_context_data&) = delete;
    framebuffer_context_data& operator=(const framebuffer_context_data&) = delete;

    void delete_gl_objects();
    void create_renderbuffer(uint32_t index, gl_enum internal_format);

    gl_context* context;
    framebuffer* fb;
    bool released = false;
    bool tracked;
    int32_t samples;
    uint32_t read_fbo = 0;
    uint32_t draw_fbo = 0;
    int32_t saved_read_binding = 0;
    int32_t saved_draw_binding = 0;
    framebuffer_context_data* next = nullptr;
    bool is_bound_ = false;
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<bool, max_renderbuffers> renderbuffer_ready{};
    std::array<uint32_t, max_renderbuffers> renderbuffers{};
    rectangle viewport{};
    std::vector<rectangle> viewport_stack;
};

class framebuffer {
public:
    // `samples` 0 is single-sampled; a tracked framebuffer keeps its context's stack of bound
    // framebuffers.
    framebuffer(int32_t samples, bool tracked);
    ~framebuffer();
    framebuffer(const framebuffer&) = delete;
    framebuffer& operator=(const framebuffer&) = delete;

    // Binds for reading and drawing in the current context, remembering what was bound; a second
    // bind without unbind fails the assertion and changes nothing.
    void bind();
    // Restores the bindings seen by bind.
    void unbind();
    // Attaches as colour attachment `attachment` (below 8) in the current context and keeps the
    // texture alive. Multisampled: the texture on the read framebuffer, a multisample
    // renderbuffer of its size on the draw framebuffer (resolved by blitting draw to read).
    void attach_texture(const texture& tex, uint32_t attachment, int32_t layer);
    // The attach alone, for render-to.
    void attach_in_context(const texture& tex, uint32_t attachment, int32_t layer);
    // Keeps a handle of the texture (render-to of rectangle textures).
    void keep_texture(const texture& tex);
    void push_viewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void pop_viewport();

    uint64_t id() const { return id_; }
    int32_t samples() const { return samples_; }
    bool tracked() const { return tracked_; }
    const texture* attached_texture() const { return texture_.get(); }
    // Contexts holding GL objects of this framebuffer.
    size_t context_count() const;

private:
    friend struct framebuffer_context_data;

    // This framebuffer's record in the current context, made when missing; null without one.
    framebuffer_context_data* context_data();

    const uint64_t id_;
    std::set<gl_context*> contexts_;
    bool tracked_;
    int32_t samples_;
    std::unique_ptr<texture> texture_;
};

}  // namespace kelm::gl
