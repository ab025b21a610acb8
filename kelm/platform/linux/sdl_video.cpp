#include "kelm/platform/linux/sdl_video.h"

#include <memory>
#include <mutex>

#include "kelm/platform/desktop.h"

namespace kelm::platform::linux_detail {
namespace {

// Windows' system cursor ids (IDC_*) and SDL's cursors for them.
SDL_SystemCursor system_cursor_of(int32_t cursor_id) {
    switch (cursor_id) {
        case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
        case 32514: return SDL_SYSTEM_CURSOR_WAIT;
        case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
        case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
        case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
        case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
        case 32648: return SDL_SYSTEM_CURSOR_NO;
        case 32649: return SDL_SYSTEM_CURSOR_HAND;
        case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// The desktop tools' view of the display while SDL's video is open.
class sdl_desktop_backend : public desktop_backend {
public:
    key_modifiers get_key_modifiers() override { return get_message_key_modifiers(); }
    int32_t get_horizontal_dpi() override {
        float dpi = 96;
        if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0) return 96;
        return static_cast<int32_t>(dpi + 0.5f);
    }
    bool is_cursor_showing() override {
        std::lock_guard lock(mutex_);
        return count_ >= 0;
    }
    int32_t change_cursor_count(bool show) override {
        std::lock_guard lock(mutex_);
        count_ += show ? 1 : -1;
        SDL_ShowCursor(count_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
        return count_;
    }
    void set_cursor_position(int32_t x, int32_t y, uint32_t window_id) override {
        SDL_WarpMouseInWindow(window_id != 0 ? find_sdl_window(window_id) : nullptr, x, y);
    }
    void set_cursor_shape(int32_t cursor_id) override {
        std::lock_guard lock(mutex_);
        if (cursor_id == 0) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        // SDL keeps the current cursor; ours must outlive its use, so the last one is kept.
        cursor_.reset(SDL_CreateSystemCursor(system_cursor_of(cursor_id)));
        if (cursor_) SDL_SetCursor(cursor_.get());
        SDL_ShowCursor(count_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    bool get_cursor_screen_position(int32_t& x, int32_t& y) override {
        // Asks the X server, not SDL's record of the last event: a window being dragged moves
        // under the pointer between events.
        int global_x = 0;
        int global_y = 0;
        SDL_GetGlobalMouseState(&global_x, &global_y);
        x = global_x;
        y = global_y;
        return true;
    }

private:
    struct cursor_deleter {
        void operator()(SDL_Cursor* cursor) const { SDL_FreeCursor(cursor); }
    };
    std::mutex mutex_;
    int32_t count_ = 0;
    std::unique_ptr<SDL_Cursor, cursor_deleter> cursor_;
};

}  // namespace

bool open_sdl_video() {
    static const bool opened = [] {
        // The process keeps its own signal handling; SDL must not turn SIGINT into a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // SDL would keep the screen saver off while it runs; we change no system-wide setting.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // The selection clipboard and XTEST input of the tests are X11's (XWayland under Wayland).
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        watch_display_connection();
        set_desktop_backend(std::make_shared<sdl_desktop_backend>());
        return true;
    }();
    return opened;
}

SDL_Window* find_sdl_window(uint32_t id) { return id != 0 && open_sdl_video() ? SDL_GetWindowFromID(id) : nullptr; }

}  // namespace kelm::platform::linux_detail
