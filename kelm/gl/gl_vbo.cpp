#include "kelm/gl/gl_vbo.h"

#include <GL/glew.h>

#include <vector>

#include "kelm/log.h"

namespace kelm::gl {
namespace {

std::vector<GLuint>& pending_names() {
    static std::vector<GLuint> names;
    return names;
}

// Takes one pending error: whether the calls since the last check failed.
bool gl_failed() { return glGetError() != GL_NO_ERROR; }

}  // namespace

std::shared_ptr<gl_vbo> gl_vbo::create(int64_t size, gl_enum usage, const void* data) {
    while (glGetError() != GL_NO_ERROR) {}
    GLuint name = 0;
    glGenBuffers(1, &name);
    bool failed = gl_failed();
    glBindBuffer(GL_ARRAY_BUFFER, name);
    failed = gl_failed() || failed;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), data, usage);
    failed = gl_failed() || failed;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    failed = gl_failed() || failed;
    if (failed) {
        log_error << log_module{"gl"} << "gl_vbo::create() failed.";
        glDeleteBuffers(1, &name);
        return {};
    }
    return std::shared_ptr<gl_vbo>(new gl_vbo(name, size));
}

void gl_vbo::flush_pending_deletes() {
    for (const GLuint name : pending_names()) glDeleteBuffers(1, &name);
    pending_names().clear();
}

size_t gl_vbo::pending_delete_count() { return pending_names().size(); }

gl_vbo::~gl_vbo() {
    if (name_ != 0) pending_names().push_back(name_);
}

void gl_vbo::bind() const { glBindBuffer(GL_ARRAY_BUFFER, name_); }

void gl_vbo::unbind() const { glBindBuffer(GL_ARRAY_BUFFER, 0); }

void gl_vbo::bind_for_mapping() const {
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    if (static_cast<GLuint>(bound) != name_) bind();
}

void* gl_vbo::map(gl_enum access) {
    // GL refuses to map a mapped buffer (an error and null): the mapping it has stays valid.
    if (mapped_) return mapped_;
    bind_for_mapping();
    mapped_ = glMapBuffer(GL_ARRAY_BUFFER, access);
    return mapped_;
}

void gl_vbo::unmap() {
    if (!mapped_) return;
    // Whatever is bound now: the unmap is for this buffer.
    bind_for_mapping();
    glUnmapBuffer(GL_ARRAY_BUFFER);
    mapped_ = nullptr;
    unbind();
}

}  // namespace kelm::gl
