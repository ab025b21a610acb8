/*
 * Decides what becomes of the storage of released textures: it is pooled for reuse, or its name is
 * queued for a later glDeleteTextures. shared_texture::release feeds recycle or
 * queue_for_deletion, texture::specify_2d draws on take_recycled, and flush_deleted_textures
 * empties the queue. pool_bytes_ has to follow each change of pool_, because evict_over_budget
 * relies on it. Dropping a pooled texture calls back into the queue while the mutex is held, so
 * the mutex must be recursive.
 */
#include "kelm/gl/tex_manager.h"

#include <GL/glew.h>

#include <algorithm>

#include "kelm/gl/gl_hooks.h"
#include "kelm/log.h"
#include "kelm/platform/opengl.h"

namespace kelm::gl {

tex_manager& tex_manager::instance() {
    static tex_manager* const manager = new tex_manager();
    return *manager;
}

tex_manager::tex_manager() {
    gl_hooks::instance().register_hook(gl_hooks::context_destroy, [this](gl_hooks::gl_event) { forget_current_context(); });
}

void tex_manager::forget_current_context() {
    const platform::native_gl_context going = platform::get_current_gl_context();
    std::lock_guard lock(mutex_);
    std::erase_if(pool_, [&](const std::shared_ptr<shared_texture>& pooled) {
        if (pooled->context_ != going) return false;
        pool_bytes_ -= pooled->storage_bytes();
        // No longer recyclable: dropping it queues its name.
        pooled->recyclable_ = false;
        return true;
    });
    // Comes after the pool is thinned, so the names queued by that step are deleted too.
    flush_deleted_textures();
}

std::shared_ptr<shared_texture> tex_manager::take_recycled(int32_t width, int32_t height, int32_t depth,
                                                           gl_enum internal_format, gl_enum target) {
    std::lock_guard lock(mutex_);
    const platform::native_gl_context context = platform::get_current_gl_context();
    const auto found = std::find_if(pool_.begin(), pool_.end(), [&](const std::shared_ptr<shared_texture>& pooled) {
        return pooled->context_ == context && pooled->width_ == width && pooled->height_ == height &&
               pooled->depth_ == depth && pooled->internal_format_ == internal_format && pooled->target_ == target;
    });
    if (found == pool_.end()) return {};
    // This second reference keeps the texture alive when its list entry is erased, so its name is
    // not given up.
    std::shared_ptr<shared_texture> taken = *found;
    pool_.erase(found);
    pool_bytes_ -= taken->storage_bytes();
    return taken;
}

void tex_manager::recycle(const shared_texture& released) {
    if (shut_down_) {
        queue_for_deletion(released.name_);
        return;
    }
    std::lock_guard lock(mutex_);
    // The pool gets a copy because the caller's release() zeroes its own name and size right
    // afterwards.
    pool_.push_back(std::make_shared<shared_texture>(released));
    pool_bytes_ += released.storage_bytes();
    evict_over_budget();
}

// Entries join at the back, so the front is the oldest. With a budget of 100 and entries of 60 and
// then 50 bytes, the 60 goes and 50 remain; a texture larger than the whole budget is evicted
// itself.
void tex_manager::evict_over_budget() {
    while (pool_bytes_ > pool_budget_ && !pool_.empty()) {
        log_info << "Tex manager full, releasing textures : " << static_cast<double>(pool_bytes_.load()) / (1 << 30)
                 << " GB";
        std::shared_ptr<shared_texture> oldest = std::move(pool_.front());
        pool_.pop_front();
        pool_bytes_ -= oldest->storage_bytes();
        // No longer recyclable: dropping it queues its name.
        oldest->recyclable_ = false;
    }
}

void tex_manager::queue_for_deletion(uint32_t name) {
    std::lock_guard lock(mutex_);
    if (std::find(pending_names_.begin(), pending_names_.end(), name) == pending_names_.end())
        pending_names_.push_back(name);
}

void tex_manager::clear_pool() {
    std::lock_guard lock(mutex_);
    // Must precede the clearing: a texture still marked recyclable would be sent back to the pool
    // by its own release().
    for (const std::shared_ptr<shared_texture>& pooled : pool_) pooled->recyclable_ = false;
    pool_.clear();
    pool_bytes_ = 0;
}

void tex_manager::shut_down() {
    // Set before the pool is cleared, so that later releases queue their names instead of
    // refilling it.
    shut_down_ = true;
    clear_pool();
}

void tex_manager::flush_deleted_textures() {
    std::lock_guard lock(mutex_);
    if (pending_names_.empty()) return;
    glDeleteTextures(static_cast<GLsizei>(pending_names_.size()), pending_names_.data());
    pending_names_.clear();
}

void tex_manager::register_texture(const texture* tex) {
    if (!KELM_ASSERT(tex != 0)) return;
    std::lock_guard lock(mutex_);
    textures_.insert(tex);
}

void tex_manager::unregister_texture(const texture* tex) {
    if (!KELM_ASSERT(tex != 0)) return;
    std::lock_guard lock(mutex_);
    textures_.erase(tex);
}

bool tex_manager::is_registered(const texture* tex) const {
    std::lock_guard lock(mutex_);
    return textures_.contains(tex);
}

size_t tex_manager::pending_name_count() const {
    std::lock_guard lock(mutex_);
    return pending_names_.size();
}

size_t tex_manager::pool_size() const {
    std::lock_guard lock(mutex_);
    return pool_.size();
}

void tex_manager::set_pool_budget(int64_t bytes) {
    std::lock_guard lock(mutex_);
    pool_budget_ = bytes;
    evict_over_budget();
}

}  // namespace kelm::gl
