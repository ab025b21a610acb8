#pragma once
// The process-wide texture manager: the registry of live managed textures with storage, the GL
// names waiting for deletion, and the pool of released texture storage that new textures of the
// same shape take over, kept within a byte budget (oldest given up first). Contexts share no
// objects: pooled storage goes only to a texture of the context that made it, and leaves the
// pool, its name deleted, when that context goes. Its lists are guarded by one recursive mutex,
// so managed textures may be released on any thread; the GL calls (flush_deleted_textures) run
// on the GL thread.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "kelm/gl/texture.h"

namespace kelm::gl {

class tex_manager {
public:
    // Made on first use and never destroyed: textures held by other process-wide objects may
    // still be released while the process exits.
    static tex_manager& instance();

    tex_manager(const tex_manager&) = delete;
    tex_manager& operator=(const tex_manager&) = delete;

    // The oldest pooled storage of exactly that shape made in the current context, taken out of
    // the pool; empty when none fits. Its GL name still exists.
    std::shared_ptr<shared_texture> take_recycled(int32_t width, int32_t height, int32_t depth,
                                                  gl_enum internal_format, gl_enum target);
    // Takes over the released texture's name and storage into the pool, then gives up the
    // oldest entries while the pool is over budget. After shut_down the name is queued.
    void recycle(const shared_texture& released);
    // Queues a name for the next flush; a name is queued once.
    void queue_for_deletion(uint32_t name);
    // Gives up every pooled texture (their names are queued).
    void clear_pool();
    // Deletes the queued names in one call; once per frame, on the GL thread.
    void flush_deleted_textures();
    // At the end of the GUI run: no more recycling (released names are queued), pool cleared.
    void shut_down();
    bool is_shut_down() const { return shut_down_.load(); }

    void register_texture(const texture* tex);
    void unregister_texture(const texture* tex);

    bool is_registered(const texture* tex) const;
    size_t pending_name_count() const;
    size_t pool_size() const;
    int64_t pool_bytes() const { return pool_bytes_.load(); }
    int64_t pool_budget() const { return pool_budget_.load(); }
    // 2 GiB unless set otherwise (tests use small budgets).
    void set_pool_budget(int64_t bytes);

private:
    tex_manager();

    void evict_over_budget();
    // The current context is about to go: its pooled names and the queued ones are deleted now,
    // while they still mean something.
    void forget_current_context();

    mutable std::recursive_mutex mutex_;
    std::set<const texture*> textures_;
    std::vector<uint32_t> pending_names_;
    std::list<std::shared_ptr<shared_texture>> pool_;
    std::atomic<int64_t> pool_budget_{int64_t{1} << 31};
    std::atomic<int64_t> pool_bytes_{0};
    std::atomic<bool> shut_down_{false};
};

}  // namespace kelm::gl
