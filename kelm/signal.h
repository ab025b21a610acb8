#pragma once
// One-to-many notification. connect() returns a token whose destruction disconnects the slot.
// Signal and tokens share one recursive mutex, so either may outlive the other and any
// thread may connect, emit or disconnect. Slots run on the emitting thread with the mutex held.

#include <cstdint>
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
        slots_.emplace(made.get(), connection{next_serial_++, std::move(held)});
        return made;
    }

    // Calls every slot in token-address order. A slot may connect or disconnect any slot, its
    // own included: the walk finds its next entry only after the slot returns, and calls no slot
    // connected since the emission began (not even one whose new token took a freed address).
    void emit(arguments... args) {
        std::lock_guard guard(*lock_);
        const uint64_t connected_before = next_serial_;
        for (auto it = slots_.begin(); it != slots_.end();) {
            token* const key = it->first;
            if (it->second.serial < connected_before) {
                // Our own reference: a slot that destroys its token must not free itself mid-call.
                const std::shared_ptr<slot_type> running = it->second.slot;
                (*running)(args...);
            }
            it = slots_.upper_bound(key);
        }
    }

    bool empty() const {
        std::lock_guard guard(*lock_);
        return slots_.empty();
    }

private:
    std::unique_ptr<token> make_token() { return std::make_unique<token>(this, lock_); }

    struct connection {
        uint64_t serial;
        std::shared_ptr<slot_type> slot;
    };

    std::map<token*, connection> slots_;
    uint64_t next_serial_ = 0;
    std::shared_ptr<std::recursive_mutex> lock_;
};

// Emitted by quit_process just before the process ends.
signal<>& quit_signal();

}  // namespace kelm
