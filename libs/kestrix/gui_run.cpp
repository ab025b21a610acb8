#include "libs/kestrix/gui_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "kelm/directory_manager.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/log.h"
#include "kelm/log_manager.h"
#include "kelm/main_thread_queue.h"
#include "kelm/platform/memory.h"
#include "kelm/platform/message_box.h"
#include "kelm/platform/window.h"
#include "kelm/socket/http_client.h"
#include "kelm/socket/socket.h"
#include "kelm/socket/tcp_client_garbage_collector.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/process_tools.h"
#include "kelm/system/system_folders.h"
#include "kelm/timing/clock.h"
#include "libs/kestrix/application.h"
#include "libs/kestrix/crash_dump_filter.h"
#include "libs/kestrix/frame_pacing.h"

namespace kestrix {
namespace {

constexpr const char* product_caption = "QAV Kestrix";
constexpr const char* another_instance_text =
    "Another instance of QAV Kestrix is already running, please close/kill it first.";

void sleep_ms(int64_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The box where a desktop can show one; the log line always.
void report_another_instance() {
    kelm::log_error << another_instance_text;
    kelm::platform::show_message_box(product_caption, another_instance_text);
}

// The X server ended under the GUI: nothing of it can come back while the agent's threads still
// run, so the process ends at once, its log written out first.
[[noreturn]] void end_with_the_display() {
    kelm::log_error << "The X display was lost: the GUI ends.";
    kelm::log_manager::instance().stop();
    std::fflush(nullptr);
    std::_Exit(1);
}

void register_folders() {
    kelm::directory_manager& folders = kelm::directory_manager::instance();
    kelm::system::make_directories("./downloads/");
    folders.set_directory(kelm::directory_manager::downloads_directory, "./downloads/");
    const std::string skins = kelm::system::get_environment_variable("KELM_SKINS_DIR");
    folders.set_directory(kelm::directory_manager::skin_directory, skins.empty() ? "./skin" : skins);
    folders.set_directory(kelm::directory_manager::public_keys_directory, "./public_keys/");
}

// One message per iteration, a millisecond apart; a frame only in an iteration without one.
void run_main_loop(application& app) {
    frame_pacing pacing;
    for (;;) {
        const int64_t t0 = kelm::get_perf_time_ms();
        kelm::platform::window_message message;
        if (kelm::platform::peek_message(message)) {
            pacing.note_message(t0);
            if (message.message == kelm::platform::wm_quit) return;
            kelm::platform::translate_message(message);
            kelm::platform::dispatch_message(message);
            sleep_ms(1);
            continue;
        }
        const int64_t budget = pacing.budget_ms(t0);
        app.update();
        const int64_t rested_from = kelm::get_perf_time_ms();
        const auto elapsed = static_cast<int32_t>(rested_from - t0);
        // Work posted by another thread (a system joined, a refresh) brings the next frame
        // forward, but never closer than a busy frame. One wait while none comes: every wake-up
        // of an idle GUI costs.
        if (kelm::main_thread_queue::instance().wait_for_work(frame_pacing::rest_ms(elapsed, budget)))
            sleep_ms(frame_pacing::least_rest_ms(elapsed, budget) - (kelm::get_perf_time_ms() - rested_from));
    }
}

void tear_down(std::unique_ptr<application> app) {
    app.reset();
    kelm::system::set_quit_message_poster({});
    kelm::socket::http_client::global_cleanup();
    kelm::socket::tcp_client_garbage_collector::instance();
    kelm::socket::tcp_client_garbage_collector::delete_instance();
    kelm::velg::velg_interface::destroy_instance();
}

}  // namespace

int32_t run_gui(float ui_scale) {
    if (!kelm::system::acquire_single_instance_mutex(single_instance_name)) {
        report_another_instance();
        return 1;
    }
    std::string no_display;
    kelm::platform::set_display_lost_handler(end_with_the_display);
    if (!kelm::platform::open_display(no_display)) {
        kelm::log_error << "The GUI needs a display: " << no_display;
        return 1;
    }
    // Process-wide settings, made once while the GUI thread is the only one of the run.
    install_unhandled_exception_filter();
    kelm::platform::keep_freed_memory(kelm::socket::kept_freed_memory_bytes);
    register_folders();
    kelm::socket::http_client::global_init();

    auto app = std::make_unique<application>();
    // A quit asked from any thread reaches the loop through the GUI thread.
    kelm::system::set_quit_message_poster([](int32_t code) {
        kelm::run_on_owner_thread(kelm::main_thread_queue::instance(),
                                  [code] { kelm::platform::post_quit_message(code); });
    });
    application::set_ui_scale(ui_scale);
    const bool opened = app->init();
    if (opened) run_main_loop(*app);
    tear_down(std::move(app));
    return opened ? 0 : 1;
}

}  // namespace kestrix
