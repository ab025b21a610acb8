/*
 * At teardown both managers shut down before the flush, so the names they release are already
 * queued when the deletions run, while a context is still current.
 */
#include "kelm/gl/gl_resources.h"

#include "kelm/gl/font_manager.h"
#include "kelm/gl/gl_context.h"
#include "kelm/gl/gl_vbo.h"
#include "kelm/gl/tex_manager.h"
#include "kelm/log.h"

namespace kelm::gl {

void flush_gl_deletions() {
    tex_manager::instance().flush_deleted_textures();
    gl_vbo::flush_pending_deletes();
}

void tear_down_gl_resources() {
    tex_manager::instance().shut_down();
    font_manager::instance().shut_down();
    // Without a context the names went with it.
    if (KELM_ASSERT(gl_context::get_current_context() != nullptr, "the main window's context is current"))
        flush_gl_deletions();
}

}  // namespace kelm::gl
