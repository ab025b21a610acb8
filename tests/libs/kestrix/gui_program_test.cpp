// The real program's GUI under the test's X server, in the suite's network namespace: its
// window opens, the About box and the quit confirmation show (screenshots saved for a human
// look in screenshots/gui_program), Cancel keeps it running, Yes to the quit that the close
// button asks ends it with 0 after saving its configuration; an idle window that was covered
// shows its picture again; dragged by its title bar with no window manager it follows the
// pointer, and resized from outside it takes its size back; a second copy leaves the first
// alone; and without a display, or once its display is gone, the GUI ends at once with 1.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kelm/platform/process.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/gui_program_environment.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/own_x_server.h"
#include "tests/support/program_copy.h"
#include "tests/support/test_files.h"
#include "tests/support/test_paths.h"
#include "tests/support/x11_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* window_title = "QAV Kestrix";

class gui_program_test : public kelm::test::program_copy_test {
protected:
    gui_program_test() {
        fs::create_directories(screenshots_);
        fs::copy_file(kelm::test::machine_sample_path("none"), machine_);
    }

    ~gui_program_test() override {
        // A copy that outlived a failed test must not hold the display for the next one.
        for (uint32_t id : kelm::platform::list_process_ids())
            if (kelm::platform::process_image_path(id) == program_)
                if (kelm::platform::process_handle running = kelm::platform::open_process(id)) running.terminate();
        if (running_.valid()) running_.wait();
    }

    // The environment of every copy: the test's display, another one named, or none.
    std::vector<std::string> environment(bool with_display, const std::string& display_name) const {
        const char* ours = std::getenv("DISPLAY");
        const std::string display = !with_display ? "" : !display_name.empty() ? display_name : ours ? ours : "";
        return kelm::test::gui_program_environment(display, kelm::test::skin_dir(), runtime_.path(), machine_);
    }

    int32_t run_copy(bool with_display, const std::string& display_name = {}) const {
        kelm::platform::process_start start;
        start.arguments = {program_};
        start.working_directory = elsewhere_.path();
        start.environment = environment(with_display, display_name);
        int32_t status = -1;
        EXPECT_FALSE(kelm::platform::run_process(start, status));
        return status;
    }

    // Starts the GUI on its own thread; its exit status comes with running_.
    void start_gui() {
        running_ = std::async(std::launch::async, [this] { return run_copy(true); });
    }

    // The main window, once it shows with its size and the keyboard focus; 0 after 180 s.
    Window wait_for_window() { return main_.wait_for(window_title) ? main_.window() : 0; }

    // What the main window shows, saved for a look; the number of pixels that are not black.
    int64_t screenshot(const std::string& name) const {
        return main_.screenshot((screenshots_ / (name + ".png")).string());
    }

    // Ctrl+Q and Enter for "Yes": the copy ends.
    void quit_by_keys() {
        main_.press_with(XK_Control_L, XK_q);
        std::this_thread::sleep_for(500ms);
        main_.input().tap(XK_Return);
        ASSERT_EQ(running_.wait_for(30s), std::future_status::ready) << logs();
    }

    std::string configuration() const {
        const fs::path path = folder_.file("qav_kestrix.config");
        return fs::exists(path) ? kelm::test::read_file(path.string()) : std::string();
    }

    kelm::test::x11_window main_;
    kelm::test::temp_dir runtime_;
    fs::path screenshots_ = fs::current_path() / "screenshots" / "gui_program";
    std::string machine_ = runtime_.file("machine.json");
    std::future<int32_t> running_;
};

TEST_F(gui_program_test, shows_its_window_about_box_and_quit_confirmation_and_quits_when_confirmed) {
    ASSERT_TRUE(main_.is_open());
    start_gui();
    const Window window = wait_for_window();
    ASSERT_NE(window, 0u) << logs();
    std::this_thread::sleep_for(1500ms);  // the node hears its own announcement: its row shows
    EXPECT_GT(screenshot("main_window"), 1000);
    // The node starts with itself selected: Alt+R asks about restarting its target.
    main_.press_with(XK_Alt_L, XK_r);
    EXPECT_GT(screenshot("restart_confirmation"), 1000);
    main_.input().tap(XK_Escape);  // Cancel

    main_.input().tap(XK_F1);
    EXPECT_GT(screenshot("about_box"), 1000);
    main_.input().tap(XK_Return);  // OK

    main_.press_with(XK_Control_L, XK_q);
    EXPECT_GT(screenshot("quit_confirmation"), 1000);
    main_.input().tap(XK_Escape);  // Cancel
    EXPECT_EQ(running_.wait_for(1500ms), std::future_status::timeout) << "Cancel ended the program";

    main_.click_at(15, 30);  // File, in the menu bar under the title bar
    EXPECT_GT(screenshot("file_menu_open"), 1000);
    main_.input().tap(XK_Escape);
    // The root container's close button, at the right end of its title bar, asks the same.
    main_.click_at(main_.size().width - 10, 10);
    EXPECT_GT(screenshot("quit_from_the_close_button"), 1000);
    main_.input().tap(XK_Return);  // Yes
    ASSERT_EQ(running_.wait_for(30s), std::future_status::ready) << logs();
    EXPECT_EQ(running_.get(), 0) << logs();
    EXPECT_NE(configuration().find("<nm>"), std::string::npos) << "saved at exit: " << configuration();
    EXPECT_FALSE(logged("ERROR : Failed to save")) << logs();
}

// Pixels that differ between two pictures of one size.
int64_t differing(const kelm::test::x11_picture& a, const kelm::test::x11_picture& b) {
    int64_t count = 0;
    for (size_t at = 0; at + 2 < a.rgb.size() && at + 2 < b.rgb.size(); at += 3)
        count += a.rgb[at] != b.rgb[at] || a.rgb[at + 1] != b.rgb[at + 1] || a.rgb[at + 2] != b.rgb[at + 2];
    return count;
}

TEST_F(gui_program_test, an_idle_window_covered_and_uncovered_shows_its_picture_again) {
    ASSERT_TRUE(main_.is_open());
    start_gui();
    const Window window = wait_for_window();
    ASSERT_NE(window, 0u) << logs();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto picture = [&] { return kelm::test::grab_window(display, window); };
    // Idle: no input for over 2 s, frames like the last one are no longer drawn.
    std::this_thread::sleep_for(3500ms);
    const kelm::test::x11_picture before = picture();
    ASSERT_GT(before.width, 100);

    // A white window over the whole of it, then gone: the X server keeps no copy of what it hid.
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const unsigned long white = WhitePixel(display, DefaultScreen(display));
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y,
                                             static_cast<unsigned>(before.width),
                                             static_cast<unsigned>(before.height), 0, white, white);
    XMapRaised(display, cover);
    XSync(display, False);
    ASSERT_TRUE(kelm::test::wait_until([&] { return differing(picture(), before) > before.width * before.height / 2; }))
        << "the cover never showed";
    XDestroyWindow(display, cover);
    XSync(display, False);

    // The row texts of a running node may change meanwhile: nearly all of it, not every pixel.
    const int64_t allowed = before.width * before.height / 100;
    EXPECT_TRUE(kelm::test::wait_until([&] { return differing(picture(), before) < allowed; }, 10000))
        << differing(picture(), before) << " pixels differ";
    EXPECT_TRUE(kelm::test::save_png(screenshots_ / "uncovered.png", picture()));
    XCloseDisplay(display);

    quit_by_keys();
}

// Where a window's top left corner is on the screen.
struct screen_point {
    int x = 0;
    int y = 0;
    bool operator==(const screen_point&) const = default;
};

screen_point origin_of(Window window) {
    Display* display = XOpenDisplay(nullptr);
    screen_point at;
    Window child = 0;
    if (display) XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &at.x, &at.y, &child);
    if (display) XCloseDisplay(display);
    return at;
}

TEST_F(gui_program_test, dragged_by_its_title_bar_the_window_follows_the_pointer_without_a_window_manager) {
    ASSERT_TRUE(main_.is_open());
    ASSERT_FALSE(main_.input().has_window_manager());
    start_gui();
    const Window window = wait_for_window();
    ASSERT_NE(window, 0u) << logs();
    const screen_point before = origin_of(window);
    // The middle of the title bar: the buttons sit at its right end.
    main_.input().move_pointer(before.x + 60, before.y + 8);
    std::this_thread::sleep_for(200ms);
    main_.input().button(1, true);
    // Not far: the whole window stays on the screen, where its picture can be read back.
    for (int step = 1; step <= 10; ++step) {
        main_.input().move_pointer(before.x + 60 + step * 8, before.y + 8 + step * 9);
        std::this_thread::sleep_for(50ms);
    }
    main_.input().button(1, false);
    const screen_point moved{before.x + 80, before.y + 90};
    EXPECT_TRUE(kelm::test::wait_until([&] { return origin_of(window) == moved; }, 10000))
        << origin_of(window).x << ", " << origin_of(window).y << " from " << before.x << ", " << before.y;
    EXPECT_GT(screenshot("dragged_by_its_title_bar"), 1000);

    quit_by_keys();
}

TEST_F(gui_program_test, resized_from_outside_the_window_takes_its_size_back_and_draws_whole) {
    ASSERT_TRUE(main_.is_open());
    start_gui();
    const Window window = wait_for_window();
    ASSERT_NE(window, 0u) << logs();
    std::this_thread::sleep_for(1500ms);  // its own row shows
    const XWindowAttributes size = main_.size();
    const kelm::test::x11_picture before = main_.picture();
    ASSERT_GT(before.width, 100);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XResizeWindow(display, window, static_cast<unsigned>(size.width + 240), static_cast<unsigned>(size.height + 160));
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(kelm::test::wait_until(
        [&] { return main_.size().width == size.width && main_.size().height == size.height; }, 10000))
        << main_.size().width << " x " << main_.size().height;
    // Menus, table and buttons where they were; the row texts of a running node may change.
    const int64_t allowed = before.width * before.height / 100;
    EXPECT_TRUE(kelm::test::wait_until([&] { return differing(main_.picture(), before) < allowed; }, 10000))
        << differing(main_.picture(), before) << " pixels differ";
    EXPECT_GT(screenshot("resized_from_outside"), 1000);

    quit_by_keys();
}

TEST_F(gui_program_test, a_second_copy_ends_with_1_and_leaves_the_first_and_its_configuration_alone) {
    ASSERT_TRUE(main_.is_open());
    start_gui();
    const Window window = wait_for_window();
    ASSERT_NE(window, 0u) << logs();
    const std::string before = configuration();

    EXPECT_EQ(run_copy(true), 1);
    EXPECT_TRUE(logged("Another instance of QAV Kestrix is already running, please close/kill it first."));
    EXPECT_EQ(configuration(), before);
    EXPECT_EQ(running_.wait_for(0s), std::future_status::timeout) << "the first copy ended";
    EXPECT_NE(main_.input().find_window(window_title), 0u);

    quit_by_keys();
    EXPECT_EQ(running_.get(), 0) << logs();
}

TEST_F(gui_program_test, losing_its_display_ends_it_with_1_and_an_error_saying_so) {
    kelm::test::own_x_server server;
    ASSERT_TRUE(server.running());
    running_ = std::async(std::launch::async, [this, &server] { return run_copy(true, server.name()); });
    {
        // Closed before the server ends: the test must not lose its own connection with it.
        kelm::test::x11_input own(server.name().c_str());
        ASSERT_TRUE(own.is_open());
        auto deadline = std::chrono::steady_clock::now() + 180s;
        while (own.find_window(window_title) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        ASSERT_NE(own.find_window(window_title), 0u) << logs();
    }
    server.end();
    ASSERT_EQ(running_.wait_for(30s), std::future_status::ready) << logs();
    EXPECT_EQ(running_.get(), 1) << logs();
    EXPECT_TRUE(logged("ERROR : The X display was lost: the GUI ends.")) << logs();
}

TEST_F(gui_program_test, without_a_display_ends_with_1_and_one_error_naming_it) {
    EXPECT_EQ(run_copy(false), 1);
    const std::string all = logs();
    const std::string error = "ERROR : The GUI needs a display: no X display: DISPLAY is not set";
    EXPECT_NE(all.find(error), std::string::npos) << all;
    EXPECT_EQ(all.find("ERROR", all.find(error) + 1), std::string::npos) << all;
}

}  // namespace
