#pragma once
// One-to-many notification. connect() returns a token whose destruction disconnects the slot.
// Signal and tokens share one recursive mutex, so either may outlive the other and any
// thread may connect, emit or disconnect. Slots run on the emitting thread with the mutex held.

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace kelm {

class signal_token_base {
public:
    virtual ~signal_token_base() = default;
};

template <typename... arguments>
class signal {
public:
    using slot_type = std::function<void(arguments...)>;

    class token : public signal_token_base {
    public:
        token(signal* owner, std::shared_ptr<std::recursive_mutex> lock) : signal_(owner), lock_(std::move(lock)) {}
        token(const token&) = delete;
        token& operator=(const token&) = delete;
        ~token() override {
            std::lock_guard guard(*lock_);
            if (signal_) signal_->slots_.erase(this);
        }

    private:
        friend class signal;
        signal* signal_;
        std::shared_ptr<std::recursive_mutex> lock_;
    };

    signal() : lock_(std::make_shared<std::recursive_mutex>()) {}
    signal(const signal&) = delete;
    signal& operator=(const signal&) = delete;
    ~signal() {
        std::lock_guard guard(*lock_);
        for (auto& [owner, slot] : slots_) owner->signal_ = nullptr;
    }

    [[nodiscard]] std::unique_ptr<token> connect(slot_type slot) {
        auto made = make_token();
        auto held = std::make_shared<slot_type>(std::move(slot));
        std::lock_guard guard(*lock_);
        slots_.emplace(made.get(), std::move(held));
        return made;
    }

    // Calls every slot in token-address order. The next entry is taken before a slot runs,
    // so a slot may destroy its own token.
    void emit(arguments... args) {
        std::lock_guard guard(*lock_);
        for (auto it = slots_.begin(); it != slots_.end();) {
            // Our own reference: a slot that destroys its token must not free itself mid-call.
            const std::shared_ptr<slot_type> running = (it++)->second;
            (*running)(args...);
        }
    }

    bool empty() const {
        std::lock_guard guard(*lock_);
        return slots_.empty();
    }

private:
    std::unique_ptr<token> make_token() { return std::make_unique<token>(this, lock_); }

    std::map<token*, std::shared_ptr<slot_type>> slots_;
    std::shared_ptr<std::recursive_mutex> lock_;
};

// Emitted by quit_process just before the process ends.
signal<>& quit_signal();

}  // namespace kelm
