// The application object without a window: the configuration file it loads before the agent
// starts and saves at the end, on the agent's changes and through a temporary file; the menu
// events it handles, View Log on a desktop without an opener among them; and the quit path
// through the confirmation box.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/log_manager.h"
#include "kelm/log_message.h"
#include "kelm/platform/window.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "kelm/timing/clock.h"
#include "libs/kestrix/application.h"
#include "libs/kestrix/application_ids.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kelm::velg::velg_interface;

constexpr int vk_return = 0x0D;
constexpr int vk_escape = 0x1B;
constexpr int key_pressed = 1;

// The toolkit is one instance for the whole process, while the folder and the application belong
// to a single test. The fixture therefore has to clear the toolkit too, or pop-ups and the event
// callback would reach the next test.
class application_test : public testing::Test {
protected:
    // The order matters. The application saves its configuration when it is destroyed, so it goes
    // while folder_ and the toolkit still exist. The toolkit follows, so that a callback holding
    // this fixture doesn't outlive it.
    ~application_test() override {
        app_.reset();
        velg_interface::destroy_instance();
    }

    // Ports are picked anew at each call, so two agents made from two calls don't depend on
    // sharing a fixed port. The fixed computer name keeps the real host name out of the results
    // and differs from the "node-b" used as a peer.
    static kelm::socket::kestrix_environment environment() {
        kelm::socket::kestrix_environment made;
        made.ports.command = kelm::test::free_port(kelm::platform::socket_type::stream);
        made.ports.discovery = kelm::test::free_port(kelm::platform::socket_type::datagram);
        made.computer_name = [] { return "node-a"; };
        return made;
    }

    // Can be called again to play a restart, since the folder stays. Reset app_ first: the
    // assignment builds the new application before it destroys the old one, so the old one's exit
    // save would come after the new one had loaded its file.
    void start() { app_ = std::make_unique<kestrix::application>(environment(), folder_.path()); }

    // What init does besides opening the window: the toolkit's events reach the application.
    void route_events() {
        // The callback looks up app_ when an event arrives, not when it is set, so no events may
        // be processed while app_ is empty.
        velg_interface::instance().set_event_callback([this](kelm::velg::event& e) { app_->on_event(e); });
    }

    std::string multicast_address() { return app_->agent().get_multicast_address(); }

    // A configuration file as an agent with that multicast address writes it.
    void write_configuration(const std::string& name, const std::string& address) {
        // A separate agent produces the file, so its text has the agent's own format and the
        // application under test has no part in it.
        kelm::socket::kestrix writer(environment());
        writer.set_multicast_address(address);
        std::ofstream file(folder_.file(name));
        writer.write_configuration(file);
    }

    std::string saved() const { return kelm::test::read_file(folder_.file(kestrix::configuration_file_name)); }

    // Hands a key to the toolkit and delivers the events it queued.
    static void press(int key) {
        int state = key_pressed;
        velg_interface::instance().on_key(key, state);
        velg_interface::instance().process_events();
    }

    // Takes messages off the queue up to the first quit message and drops the others. A later call
    // therefore reports only a quit that is still queued or was posted since.
    static bool quit_posted() {
        kelm::platform::window_message message;
        while (kelm::platform::peek_message(message))
            if (message.message == kelm::platform::wm_quit) return true;
        return false;
    }

    // The event is handled before this returns, so a test can look at the pop-ups straight
    // afterwards.
    static void send_event(int id) {
        kelm::velg::event e(0, id);
        velg_interface::instance().queue_event(e);
        velg_interface::instance().process_events();
    }

    // Declared before app_ and so destroyed after it, which keeps the folder there for the save at
    // exit.
    kelm::test::temp_dir folder_;
    std::unique_ptr<kestrix::application> app_;
};

// Starting writes nothing; the defaults reach the disk when reset destroys the application. The
// temporary file must be gone by then, as a finished save has renamed it.
TEST_F(application_test, first_start_without_a_file_runs_on_defaults_and_writes_the_file_at_exit) {
    start();
    EXPECT_TRUE(app_->agent().is_running());
    EXPECT_FALSE(fs::exists(folder_.file(kestrix::configuration_file_name)));
    app_.reset();
    EXPECT_NE(saved().find("<nm>"), std::string::npos) << saved();
    EXPECT_FALSE(fs::exists(folder_.file("__tmp_qav_kestrix.config")));
}

TEST_F(application_test, the_older_file_name_is_read_only_while_the_current_one_is_missing) {
    write_configuration(kestrix::old_configuration_file_name, "239.1.2.3");
    start();
    EXPECT_EQ(multicast_address(), "239.1.2.3");
    app_.reset();
    EXPECT_NE(saved().find("239.1.2.3"), std::string::npos);

    write_configuration(kestrix::old_configuration_file_name, "239.9.9.9");
    start();
    EXPECT_EQ(multicast_address(), "239.1.2.3") << "the current name wins once it exists";
}

// Nothing here calls save_configuration and the application is still running when the file is
// read, so the save can only come from the change itself. The join makes sure the command has
// finished before the checks.
TEST_F(application_test, a_change_made_by_a_peers_command_is_saved_from_the_agents_thread) {
    start();
    std::thread peer([&] {
        std::lock_guard lock(app_->agent().mutex_);
        app_->agent().execute_command(kelm::socket::command_set_multicast_address, "239.4.5.6", {});
    });
    peer.join();
    EXPECT_NE(saved().find("239.4.5.6"), std::string::npos) << saved();
    EXPECT_TRUE(app_->agent().configuration_saved_);
}

// One thread changes the address 50 times, each change saving, while the other saves 50 times
// directly. After the join one more save runs without a rival, so the file must hold the last
// address, 239.0.0.49. Equal results from find and rfind mean that the name tag isn't repeated, as
// it could be if two saves had mixed their text.
TEST_F(application_test, saves_from_both_threads_never_interleave) {
    start();
    std::thread peer([&] {
        for (int i = 0; i < 50; ++i) {
            std::lock_guard lock(app_->agent().mutex_);
            app_->agent().execute_command(kelm::socket::command_set_multicast_address,
                                          "239.0.0." + std::to_string(i), {});
        }
    });
    for (int i = 0; i < 50; ++i) app_->save_configuration();
    peer.join();
    app_->save_configuration();
    const std::string text = saved();
    EXPECT_EQ(text.find("<nm>"), text.rfind("<nm>")) << text;
    EXPECT_NE(text.find("239.0.0.49"), std::string::npos) << text;
}

// The save fails before it touches the real file, so the earlier text must survive unchanged, and
// the cleared flag is what tells that memory and disk differ.
TEST_F(application_test, a_failed_save_keeps_the_previous_file_and_logs_an_error) {
    start();
    app_->save_configuration();
    const std::string before = saved();
    // The temporary file cannot be made where a folder of its name stands.
    fs::create_directory(folder_.file("__tmp_qav_kestrix.config"));
    kelm::test::log_capture log;
    app_->agent().set_multicast_address("239.7.7.7");
    app_->save_configuration();
    EXPECT_EQ(saved(), before);
    EXPECT_FALSE(app_->agent().configuration_saved_);
    EXPECT_TRUE(log.contains("Failed to save the configuration", kelm::log_level_error));

    fs::remove(folder_.file("__tmp_qav_kestrix.config"));
    app_->save_configuration();
    EXPECT_TRUE(app_->agent().configuration_saved_);
    EXPECT_NE(saved().find("239.7.7.7"), std::string::npos);
}

// Unlike a temporary file that can't be made, this failure comes after the text was written, so
// the save has to remove its own leftover.
TEST_F(application_test, a_failed_rename_clears_the_saved_flag_and_leaves_no_temporary_file) {
    start();
    // The written temporary file cannot replace a folder that holds a file.
    const std::string blocked = folder_.file(kestrix::configuration_file_name);
    fs::create_directory(blocked);
    kelm::test::write_file(blocked + "/kept", "x");
    kelm::test::log_capture log;
    app_->save_configuration();
    EXPECT_FALSE(app_->agent().configuration_saved_);
    EXPECT_TRUE(log.contains("Failed to save the configuration", kelm::log_level_error));
    EXPECT_FALSE(fs::exists(folder_.file("__tmp_qav_kestrix.config")));

    // The folder still holds a file, which plain remove would refuse.
    fs::remove_all(blocked);
    app_->save_configuration();
    EXPECT_TRUE(app_->agent().configuration_saved_);
}

// Escape stands for Cancel and Return for Yes. Looking for the quit message after each answer
// shows that neither the request nor Cancel posts one, so the later one comes from Yes.
TEST_F(application_test, quit_asks_first_and_only_yes_posts_the_quit_message) {
    start();
    route_events();
    send_event(kestrix::id_quit);
    ASSERT_EQ(velg_interface::instance().get_pop_ups().size(), 1u);
    press(vk_escape);
    EXPECT_FALSE(quit_posted()) << "Cancel";
    send_event(kestrix::id_quit);
    press(vk_return);
    EXPECT_TRUE(quit_posted()) << "Yes";
}

// The container is already hidden when its event is handled, so the last check shows that the
// handler brings it back. Without that, answering Cancel would leave the program running with its
// root out of sight.
TEST_F(application_test, closing_the_root_container_asks_to_quit_and_keeps_it_shown) {
    start();
    route_events();
    app_->create_menus();
    auto* root = static_cast<kelm::velg::container*>(
        velg_interface::instance().get_item(kestrix::id_root, kelm::velg::type_id::widget));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(velg_interface::instance().get_item(kestrix::id_agent_panel, kelm::velg::type_id::widget), nullptr);
    // What the close button does: the container hides and tells.
    root->hide();
    kelm::velg::event closed(kelm::velg::type_id::widget, kestrix::id_root);
    closed.event_type = kelm::velg::event_kind::closed;
    velg_interface::instance().queue_event(closed);
    velg_interface::instance().process_events();
    EXPECT_EQ(velg_interface::instance().get_pop_ups().size(), 1u);
    EXPECT_TRUE(root->is_visible());
}

TEST_F(application_test, the_about_box_is_fixed_at_the_workspace_centre) {
    start();
    route_events();
    // Set before the event, because the box is placed from this size: the centre is 400, 300, and
    // half the box's own width and height are taken off.
    velg_interface::instance().set_workspace_size(800, 600);
    send_event(kestrix::id_about);
    ASSERT_EQ(velg_interface::instance().get_pop_ups().size(), 1u);
    const kelm::velg::message_box* box = velg_interface::instance().get_pop_ups().front();
    EXPECT_TRUE(box->is_fixed());
    EXPECT_EQ(box->get_position().x, 400 - box->get_width() / 2);
    EXPECT_EQ(box->get_position().y, 300 - box->get_height() / 2);
}

TEST_F(application_test, view_log_without_an_opener_says_where_the_log_file_is) {
    // An empty folder as the whole PATH means that no opener can be found. The variable is
    // declared after the folder, so it is undone before the folder goes.
    const kelm::test::temp_dir no_programs;
    const kelm::test::scoped_environment_variable no_opener("PATH", no_programs.path());
    start();
    route_events();
    send_event(kestrix::id_view_log);
    ASSERT_EQ(velg_interface::instance().get_pop_ups().size(), 1u);
    const std::string file = fs::path(kelm::log_manager::instance().get_log_file_path()).filename().string();
    const std::string text = velg_interface::instance().get_pop_ups().front()->get_text();
    // The slash after the line break checks that the path starts a line of its own and is
    // absolute.
    EXPECT_NE(text.find("The log file is:\n/"), std::string::npos) << text;
    EXPECT_NE(text.find(file), std::string::npos) << text;
}

TEST_F(application_test, the_panel_takes_the_events_the_application_leaves_and_saves_a_selection_at_once) {
    start();
    route_events();
    app_->create_menus();
    {
        // The agent is running, so its systems are changed under its mutex. The block ends before
        // update, which leaves update free to take the same mutex.
        std::lock_guard lock(app_->agent().mutex_);
        kelm::socket::system_info& peer = app_->agent().get_or_add_system("node-b");
        peer.name = "node-b";
        peer.last_seen = static_cast<int64_t>(kelm::get_time_ms());  // not expired while the test runs
        app_->agent().systems_changed_ = true;
    }
    app_->update();  // no window: the panel's refresh and the queued work only
    // The control's id is the panel's id plus an offset, and the string id picks the one that
    // belongs to this peer. It exists only after update has put the new system into the panel.
    auto* toggle = static_cast<kelm::velg::toggle*>(velg_interface::instance().get_item_by_str_id(
        int{kestrix::id_agent_panel} + kelm::socket::gui_offset::selection_toggle, "node-b", kelm::velg::type_id::toggle));
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    toggle->send_value_event();
    velg_interface::instance().process_events();
    // Read while the application is still running, so the exit save can't be what stored the
    // selection.
    EXPECT_NE(saved().find("<sys_select_iter>\nnode-b\n</sys_select_iter>"), std::string::npos) << saved();
}

// A save may run on either thread, but toolkit items are changed only on the GUI thread. The
// failed save leaves its outcome to be picked up, and the next update shows the warning.
TEST_F(application_test, a_save_on_the_agents_thread_refreshes_the_panel_on_the_gui_thread) {
    start();
    app_->create_menus();
    app_->update();
    auto* warning = velg_interface::instance().get_item(
        int{kestrix::id_agent_panel} + kelm::socket::gui_offset::configuration_file_warning, kelm::velg::type_id::label);
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(warning->is_visible());
    fs::create_directory(folder_.file("__tmp_qav_kestrix.config"));  // the save fails
    // Joined at once, so the save has failed for certain before the label is looked at, and the
    // hidden label isn't just a matter of timing.
    std::thread([&] { app_->save_configuration(); }).join();
    EXPECT_FALSE(warning->is_visible()) << "the agent's thread leaves the toolkit alone";
    app_->update();
    EXPECT_TRUE(warning->is_visible());
}

// 1.75 is taken as it is and 0.5 is raised to 1. Zero asks for the screen's scale, which at 96
// pixels per inch is 1 as well.
TEST(application_scale_test, zero_takes_the_screens_scale_and_the_toolkit_keeps_at_least_1) {
    kestrix::application::set_ui_scale(1.75f);
    EXPECT_FLOAT_EQ(velg_interface::instance().get_scale(), 1.75f);
    kestrix::application::set_ui_scale(0.5f);
    EXPECT_FLOAT_EQ(velg_interface::instance().get_scale(), 1.0f);
    kestrix::application::set_ui_scale(0.0f);  // no display: 96 pixels per inch
    EXPECT_FLOAT_EQ(velg_interface::instance().get_scale(), 1.0f);
    // There is no fixture here to do it, so the changed scale is discarded by hand along with the
    // toolkit.
    velg_interface::destroy_instance();
}

}  // namespace
