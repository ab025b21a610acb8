// The real program's GUI under the test's X server, in the suite's network namespace: its
// window opens, the About box and the quit confirmation show (screenshots saved for a human
// look in screenshots/gui_program), Cancel keeps it running, Yes to the quit that the close
// button asks ends it with 0 after saving its configuration; a second copy leaves the first
// alone; and without a display, or once its display is gone, the GUI ends at once with 1.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kelm/gl/picture.h"
#include "kelm/platform/process.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/program_copy.h"
#include "tests/support/test_files.h"
#include "tests/support/x11_input.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* window_title = "QAV Kestrix";

// An X server of the test's own, which the test can end under the program.
class own_x_server {
public:
    own_x_server() {
        for (int number = 400 + getpid() % 400; number < 1000 && pid_ <= 0; number += 13) start(number);
    }
    ~own_x_server() { end(); }
    own_x_server(const own_x_server&) = delete;
    own_x_server& operator=(const own_x_server&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& name() const { return name_; }
    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    void start(int number) {
        const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) return;
        name_ = ":" + std::to_string(number);
        std::vector<std::string> words = {"Xvfb", name_, "-nolisten", "tcp", "-screen", "0", "640x480x24"};
        std::vector<char*> arguments;
        for (std::string& word : words) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawnp(&pid_, "Xvfb", &quiet, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed) {
            pid_ = -1;
            return;
        }
        // Up once its socket is there; gone when another server took the number first.
        for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
            if (fs::exists(socket)) return;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
        }
        end();
    }

    pid_t pid_ = -1;
    std::string name_;
};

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

    // The environment of every copy: the skin, an instance lock of this test's own, no elevation;
    // the test's display, another one named, or none.
    std::vector<std::string> environment(bool with_display, const std::string& display_name) const {
        std::vector<std::string> made;
        for (const std::string& entry : kelm::platform::environment_snapshot())
            if (!entry.starts_with("DISPLAY=")) made.push_back(entry);
            else if (with_display && display_name.empty()) made.push_back(entry);
        if (with_display && !display_name.empty()) made.push_back("DISPLAY=" + display_name);
        made.push_back("KELM_SKINS_DIR=" KESTRIX_SKIN_DIR);
        made.push_back("XDG_RUNTIME_DIR=" + runtime_.path());
        made.push_back("KESTRIX_ELEVATED=0");  // the title of a root run ends in " (admin)"
        // The panel's buttons reach the machine: a simulated one takes their actions.
        made.push_back("KESTRIX_SIMULATED_MACHINE=" + machine_);
        return made;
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

    // The main window, once it shows and has taken its size from its content (the skin loads
    // first, which takes seconds in a sanitizer build and a minute or more while every core runs
    // other tests), with the keyboard focus a window manager would give it; 0 after 180 s.
    Window wait_for_window() {
        for (auto deadline = std::chrono::steady_clock::now() + 180s; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(50ms)) {
            const Window found = input_.find_window(window_title);
            if (found == 0 || size_of(found).width <= 1) continue;
            Display* display = XOpenDisplay(nullptr);
            XSetInputFocus(display, found, RevertToParent, CurrentTime);
            XCloseDisplay(display);
            return found;
        }
        return 0;
    }

    static XWindowAttributes size_of(Window window) {
        Display* display = XOpenDisplay(nullptr);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        XCloseDisplay(display);
        return attributes;
    }

    // What the window shows, after a few frames have been drawn, as a PNG for a look; the
    // number of pixels that are not black.
    int64_t screenshot(Window window, const std::string& name) {
        std::this_thread::sleep_for(700ms);
        Display* display = XOpenDisplay(nullptr);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        kelm::gl::picture_rgb picture;
        int64_t lit = 0;
        if (image && picture.resize(attributes.width, attributes.height)) {
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x) {
                    const unsigned long pixel = XGetPixel(image, x, y);
                    uint8_t* out = picture.pixel(x, attributes.height - 1 - y);  // saved last row first
                    out[0] = static_cast<uint8_t>(pixel >> 16);
                    out[1] = static_cast<uint8_t>(pixel >> 8);
                    out[2] = static_cast<uint8_t>(pixel);
                    lit += (pixel & 0xFFFFFF) != 0;
                }
            EXPECT_TRUE(kelm::gl::picture::save_png((screenshots_ / (name + ".png")).string(), picture));
        }
        if (image) XDestroyImage(image);
        XCloseDisplay(display);
        return lit;
    }

    void press_with(KeySym modifier, KeySym key) {
        input_.key(modifier, true);
        input_.tap(key);
        input_.key(modifier, false);
    }

    // Clicks at a point of the window, given in the window's pixels.
    void click_at(Window window, int x, int y) {
        Display* display = XOpenDisplay(nullptr);
        int root_x = 0;
        int root_y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
        XCloseDisplay(display);
        input_.move_pointer(root_x, root_y);
        std::this_thread::sleep_for(100ms);
        input_.click(1);
        std::this_thread::sleep_for(300ms);
    }

    std::string configuration() const {
        const fs::path path = folder_.file("qav_kestrix.config");
        return fs::exists(path) ? kelm::test::read_file(path.string()) : std::string();
    }

    kelm::test::x11_input input_;
    kelm::test::temp_dir runtime_;
    fs::path screenshots_ = fs::current_path() / "screenshots" / "gui_program";
    std::string machine_ = runtime_.file("machine.json");
    std::future<int32_t> running_;
};

TEST_F(gui_program_test, shows_its_window_about_box_and_quit_confirmation_and_quits_when_confirmed) {
    ASSERT_TRUE(input_.is_open());
    start_gui();
    const Window window = wait_for_window();
    ASSERT_NE(window, 0u) << logs();
    std::this_thread::sleep_for(1500ms);  // the node hears its own announcement: its row shows
    EXPECT_GT(screenshot(window, "main_window"), 1000);
    // The node starts with itself selected: Alt+R asks about restarting its target.
    press_with(XK_Alt_L, XK_r);
    EXPECT_GT(screenshot(window, "restart_confirmation"), 1000);
    input_.tap(XK_Escape);  // Cancel

    input_.tap(XK_F1);
    EXPECT_GT(screenshot(window, "about_box"), 1000);
    input_.tap(XK_Return);  // OK

    press_with(XK_Control_L, XK_q);
    EXPECT_GT(screenshot(window, "quit_confirmation"), 1000);
    input_.tap(XK_Escape);  // Cancel
    EXPECT_EQ(running_.wait_for(1500ms), std::future_status::timeout) << "Cancel ended the program";

    click_at(window, 15, 30);  // File, in the menu bar under the title bar
    EXPECT_GT(screenshot(window, "file_menu_open"), 1000);
    input_.tap(XK_Escape);
    // The root container's close button, at the right end of its title bar, asks the same.
    click_at(window, size_of(window).width - 10, 10);
    EXPECT_GT(screenshot(window, "quit_from_the_close_button"), 1000);
    input_.tap(XK_Return);  // Yes
    ASSERT_EQ(running_.wait_for(30s), std::future_status::ready) << logs();
    EXPECT_EQ(running_.get(), 0) << logs();
    EXPECT_NE(configuration().find("<nm>"), std::string::npos) << "saved at exit: " << configuration();
    EXPECT_FALSE(logged("ERROR : Failed to save")) << logs();
}

TEST_F(gui_program_test, a_second_copy_ends_with_1_and_leaves_the_first_and_its_configuration_alone) {
    ASSERT_TRUE(input_.is_open());
    start_gui();
    const Window window = wait_for_window();
    ASSERT_NE(window, 0u) << logs();
    const std::string before = configuration();

    EXPECT_EQ(run_copy(true), 1);
    EXPECT_TRUE(logged("Another instance of QAV Kestrix is already running, please close/kill it first."));
    EXPECT_EQ(configuration(), before);
    EXPECT_EQ(running_.wait_for(0s), std::future_status::timeout) << "the first copy ended";
    EXPECT_NE(input_.find_window(window_title), 0u);

    press_with(XK_Control_L, XK_q);
    std::this_thread::sleep_for(500ms);
    input_.tap(XK_Return);
    ASSERT_EQ(running_.wait_for(30s), std::future_status::ready) << logs();
    EXPECT_EQ(running_.get(), 0) << logs();
}

TEST_F(gui_program_test, losing_its_display_ends_it_with_1_and_an_error_saying_so) {
    own_x_server server;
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
