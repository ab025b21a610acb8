/*
 * Each object pushes a named GL debug group when made and pops it when destroyed; both ends check
 * the debug settings and that GLEW loaded the entry point they call.
 */
#include "kelm/gl/gl_debug_group.h"

#include <GL/glew.h>

#include "kelm/config_singleton.h"

namespace kelm::gl {
namespace {

bool debug_groups_on() { return config_singleton::instance().get_debug_settings().debug_groups; }

}  // namespace

gl_debug_group::gl_debug_group(const char* name, uint32_t id) {
    if (debug_groups_on() && glPushDebugGroup) glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, id, -1, name);
}

gl_debug_group::gl_debug_group(const std::string& name, uint32_t id) : gl_debug_group(name.c_str(), id) {}

gl_debug_group::~gl_debug_group() {
    if (debug_groups_on() && glPopDebugGroup) glPopDebugGroup();
}

}  // namespace kelm::gl
