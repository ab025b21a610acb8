#include "kelm/platform/desktop.h"

#include <atomic>
#include <mutex>

#include "kelm/platform/linux/display_machine.h"

namespace kelm::platform {
namespace {

constexpr int32_t standard_dpi = 96;

// No display is open: nothing to read or move; the cursor count is kept as the system would.
// The density is the simulated machine's scaling, as Windows reports it without a window.
class no_display_backend : public desktop_backend {
public:
    key_modifiers get_key_modifiers() override { return {}; }
    int32_t get_horizontal_dpi() override {
        const auto machine = simulated_machine::from_environment();
        machine_detail::json document;
        if (!machine || machine->read(document)) return standard_dpi;
        return machine_detail::desktop_dpi(document);
    }
    bool is_cursor_showing() override { return count_.load() >= 0; }
    int32_t change_cursor_count(bool show) override { return count_ += show ? 1 : -1; }
    void set_cursor_position(int32_t, int32_t, uint32_t) override {}
    void set_cursor_shape(int32_t) override {}

private:
    std::atomic<int32_t> count_{0};
};

std::mutex backend_mutex;
std::shared_ptr<desktop_backend> installed;

}  // namespace

void set_desktop_backend(std::shared_ptr<desktop_backend> backend) {
    std::lock_guard lock(backend_mutex);
    installed = std::move(backend);
}

std::shared_ptr<desktop_backend> get_desktop_backend() {
    static const std::shared_ptr<desktop_backend> no_display = std::make_shared<no_display_backend>();
    std::lock_guard lock(backend_mutex);
    return installed ? installed : no_display;
}

}  // namespace kelm::platform
