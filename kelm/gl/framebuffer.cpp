/*
 * Redirects drawing into textures, with separate GL objects and binding state for each context
 * that uses a framebuffer. The operations fetch the current context's record through
 * context_data(), and bind() makes the GL names on first use. The usual order is bind, attach,
 * push_viewport, draw, pop_viewport, unbind, because attaching acts on the bound objects. The
 * record sits in the context while the framebuffer lists its contexts in contexts_, so whichever
 * is destroyed first has to undo both sides under framebuffer_links_mutex().
 */
#include "kelm/gl/framebuffer.h"

#include <GL/glew.h>

#include <atomic>

#include "kelm/gl/gl_context.h"
#include "kelm/gl/texture.h"
#include "kelm/log.h"

namespace kelm::gl {
namespace {

// Atomic, so framebuffers constructed on different threads never share an id. Contexts key their
// records by this id rather than by address, so a new framebuffer at a reused address cannot pick
// up an old record.
std::atomic<uint64_t> next_framebuffer_id{1};

}  // namespace

std::recursive_mutex& framebuffer_links_mutex() {
    // Recursive because release_framebuffer_data() holds it while the erased record's destructor
    // locks it again. It is never deleted, so it can still be locked during process exit.
    static std::recursive_mutex* const mutex = new std::recursive_mutex();
    return *mutex;
}

framebuffer_context_data::framebuffer_context_data(gl_context* owner, framebuffer* owner_fb)
    : context(owner), fb(owner_fb) {
    std::lock_guard lock(framebuffer_links_mutex());
    KELM_ASSERT(fb->contexts_.find(context) == fb->contexts_.end(), "contexts_.find( context ) == contexts_.end()");
    fb->contexts_.insert(context);
    // Copied so that delete_gl_objects() does not have to read fb, which may already be gone when
    // a posted release runs.
    tracked = fb->tracked_;
    samples = fb->samples_;
}

framebuffer_context_data::~framebuffer_context_data() {
    delete_gl_objects();
    // A released record outlives its framebuffer, so fb must not be dereferenced past this point.
    if (released) return;
    std::lock_guard lock(framebuffer_links_mutex());
    KELM_ASSERT(fb->contexts_.find(context) != fb->contexts_.end(), "contexts_.find( context ) != contexts_.end()");
    fb->contexts_.erase(context);
}

void framebuffer_context_data::delete_gl_objects() {
    if (read_fbo == 0 || draw_fbo == 0) return;
    glDeleteFramebuffers(1, &read_fbo);
    // With samples 0 both names are the same object, already deleted by the line above.
    if (samples > 0) glDeleteFramebuffers(1, &draw_fbo);
    // Slots that were not used hold 0, which GL silently ignores.
    glDeleteRenderbuffers(static_cast<GLsizei>(renderbuffers.size()), renderbuffers.data());
    read_fbo = draw_fbo = 0;
    renderbuffers.fill(0);
    renderbuffer_ready.fill(false);
    width = height = 0;
    is_bound_ = false;
    // The context must not keep a pointer to a record that is about to be freed.
    if (tracked && KELM_ASSERT(context) && context->bound_framebuffer() == this) context->set_bound_framebuffer(nullptr);
}

void framebuffer_context_data::create_renderbuffer(uint32_t index, gl_enum internal_format) {
    if (!KELM_ASSERT(index < max_renderbuffers, "index < max_renderbuffers")) return;
    if (renderbuffer_ready[index]) return;
    // The name survives a size change and only its storage is made anew: going from 256x256 to
    // 512x512 clears the ready flag but not the name.
    if (renderbuffers[index] == 0) glGenRenderbuffers(1, &renderbuffers[index]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[index]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal_format, static_cast<GLsizei>(width),
                                     static_cast<GLsizei>(height));
    renderbuffer_ready[index] = true;
}

// texture_ starts with a placeholder and keep_texture() replaces it only with a non-null clone, so
// attached_texture() does not return null.
framebuffer::framebuffer(int32_t samples, bool tracked)
    : id_(next_framebuffer_id++), tracked_(tracked), samples_(samples),
      texture_(std::make_unique<texture_rectangle>(true)) {}

framebuffer::~framebuffer() {
    std::lock_guard lock(framebuffer_links_mutex());
    // Takes the first entry afresh on each pass, since releasing a record in the current context
    // removes that entry from the set.
    while (!contexts_.empty()) {
        gl_context* const context = *contexts_.begin();
        if (context == gl_context::get_current_context()) {
            context->release_framebuffer_data(id_);
        } else {
            // Another context's objects are deleted there, the next time it runs its commands.
            context->mark_framebuffer_released(id_);
            // The command runs after this framebuffer is gone, so it captures the id by value and
            // not this.
            const uint64_t id = id_;
            context->post_command([context, id] { context->release_framebuffer_data(id); });
        }
        // Does nothing if the record's destructor already removed the entry. For another context
        // it is what ends the loop, as a released record leaves the set alone.
        contexts_.erase(context);
    }
}

framebuffer_context_data* framebuffer::context_data() {
    gl_context* const context = gl_context::get_current_context();
    if (!KELM_ASSERT(context)) return nullptr;
    return context->get_framebuffer_data(*this);
}

size_t framebuffer::context_count() const {
    std::lock_guard lock(framebuffer_links_mutex());
    return contexts_.size();
}

void framebuffer::bind() {
    framebuffer_context_data* const data = context_data();
    if (!data || !KELM_ASSERT(!data->is_bound_, "!is_bound_")) return;
    if (data->read_fbo == 0) {
        if (data->samples > 0) {
            glGenFramebuffers(1, &data->read_fbo);
            glGenFramebuffers(1, &data->draw_fbo);
        } else {
            glGenFramebuffers(1, &data->read_fbo);
            data->draw_fbo = data->read_fbo;
        }
    }
    // Read before the binds below, which would otherwise replace the values that unbind() has to
    // restore.
    data->saved_read_binding = gl_integer(GL_READ_FRAMEBUFFER_BINDING);
    data->saved_draw_binding = gl_integer(GL_DRAW_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, data->read_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, data->draw_fbo);
    // What is drawn now lands in a texture.
    note_texel_change();
    data->is_bound_ = true;
    if (data->tracked && KELM_ASSERT(data->context)) {
        // The tracked records form a linked stack: binding A and then B sets B.next to A, and
        // unbinding B makes A the context's bound framebuffer again. Unbinding therefore has to
        // run in the reverse order of binding.
        data->next = data->context->bound_framebuffer();
        data->context->set_bound_framebuffer(data);
    }
}

void framebuffer::unbind() {
    framebuffer_context_data* const data = context_data();
    if (!data || !KELM_ASSERT(data->is_bound_, "is_bound_")) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(data->saved_read_binding));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(data->saved_draw_binding));
    data->is_bound_ = false;
    data->saved_read_binding = data->saved_draw_binding = 0;
    if (data->tracked && KELM_ASSERT(data->context)) {
        data->context->set_bound_framebuffer(data->next);
        data->next = nullptr;
    }
}

void framebuffer::attach_texture(const texture& tex, uint32_t attachment, int32_t layer) {
    attach_in_context(tex, attachment, layer);
    if (tex.is_valid()) keep_texture(tex);
}

void framebuffer::keep_texture(const texture& tex) {
    // A null clone leaves the previously kept texture in place.
    if (std::unique_ptr<texture> kept = tex.clone()) texture_ = std::move(kept);
}

void framebuffer::attach_in_context(const texture& tex, uint32_t attachment, int32_t layer) {
    framebuffer_context_data* const data = context_data();
    if (!data) return;
    if (!KELM_ASSERT(data->is_bound_ && tex.is_valid() && attachment < max_color_attachments)) return;
    const auto width = static_cast<uint32_t>(tex.width());
    const auto height = static_cast<uint32_t>(tex.height());
    // The record starts at 0 by 0, so a first attach counts as a resize. Clearing the flags makes
    // create_renderbuffer() allocate storage of the new size.
    if (width != data->width || height != data->height) {
        data->width = width;
        data->height = height;
        data->renderbuffer_ready.fill(false);
    }
    const GLenum target = tex.shared()->target();
    const GLenum color = GL_COLOR_ATTACHMENT0 + attachment;
    if (data->samples > 0) {
        data->create_renderbuffer(attachment, tex.shared()->internal_format());
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, color, target, tex.get_gl_name(), 0);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, color, GL_RENDERBUFFER, data->renderbuffers[attachment]);
    } else if (tex.type() == texture_type_3d) {
        // GL_FRAMEBUFFER addresses the draw binding, which is also the read object when
        // single-sampled; layer selects the slice of the 3D texture.
        glFramebufferTexture3D(GL_FRAMEBUFFER, color, target, tex.get_gl_name(), 0, layer);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, color, target, tex.get_gl_name(), 0);
    }
}

void framebuffer::push_viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    framebuffer_context_data* const data = context_data();
    if (!data) return;
    // Asks GL rather than trusting the cached value, so a viewport set elsewhere is restored too.
    // From 800x600, pushing 256x256 stacks 800x600, and the matching pop sets it again.
    glGetIntegerv(GL_VIEWPORT, data->viewport.data());
    data->viewport_stack.push_back(data->viewport);
    data->viewport = {x, y, width, height};
    glViewport(x, y, width, height);
}

void framebuffer::pop_viewport() {
    framebuffer_context_data* const data = context_data();
    if (!data || data->viewport_stack.empty()) return;
    data->viewport = data->viewport_stack.back();
    data->viewport_stack.pop_back();
    glViewport(data->viewport[0], data->viewport[1], data->viewport[2], data->viewport[3]);
}

}  // namespace kelm::gl
