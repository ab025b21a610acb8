// The agent and its target application: a fake target program installed in a fake install tree
// (a folder with blanks) that a registry of the test's own names. Each test names its product
// after its process, so tests running side by side never find each other's targets; the status
// link uses free ports. Reboot, shutdown and the taskbar land in a simulated machine's call log.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <memory>
#include <sstream>

#include "kelm/log.h"
#include "kelm/platform/clock.h"
#include "kelm/platform/host.h"
#include "kelm/platform/json.h"
#include "kelm/platform/process.h"
#include "kelm/platform/taskbar.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/startup_shortcut.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/string_utils.h"
#include "kelm/system/installed_products.h"
#include "kelm/system/recording_process_runner.h"
#include "kelm/system/registry.h"
#include "tests/kelm/socket/mesh_test_support.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using strings = std::vector<std::string>;
using test::wait_until;

// Upper bound in milliseconds for waits on real processes and on the agent's own steps.
constexpr int generous_ms = 20000;

// Starts programs for real and counts the starts.
class counting_runner final : public system::process_runner {
public:
    bool run_command(const system::run_command_options& options) override {
        // Counted before the start is tried, so a failed start counts as well.
        ++starts;
        return system::system_process_runner().run_command(options);
    }
    // Atomic, so a test may read it while another thread is starting a program.
    std::atomic<int> starts{0};
};

// Counts line ends, so a last line still being written without its newline is not counted yet.
size_t count_lines(const std::string& path) {
    const std::string text = test::read_file(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Builds an installed product out of the fake target, a registry folder and four free ports, then
// hands agents an environment that points at them. Tests reach into the agent's state directly,
// and while its steps are running they do so under its mutex_. The target's behaviour is observed
// from outside, through the files it leaves beside its executable and through handles on its
// process.
class kestrix_target_test : public testing::Test {
protected:
    // Everything is in place before a test body builds its agent, because the agent looks for its
    // installed target while it is being constructed.
    kestrix_target_test() {
        fs::create_directories(fs::path(executable()).parent_path());
        fs::copy_file(kelm::test::fake_target_binary(), executable());
        fs::create_directories(registry_.path());
        write_hive("HKEY_LOCAL_MACHINE.json",
                   {{system::get_version_registry_key(target_version()),
                     {{"InstallDir", install_folder()}, {"UninstallPath", install_folder() + "/uninstall.exe"}}}});
        write_hive("HKEY_CURRENT_USER.json", nlohmann::json::object());
        // The command port is a stream port and the other three are datagram ports, so each is
        // checked as free for the kind of socket that will use it.
        ports_.command = test::free_port(platform::socket_type::stream);
        ports_.discovery = test::free_port(platform::socket_type::datagram);
        ports_.target_request = test::free_port(platform::socket_type::datagram);
        ports_.target_status = test::free_port(platform::socket_type::datagram);
        // Set last because the value contains the ports picked above. Target programs started
        // later inherit it, whether the agent or the test starts them.
        fake_target_ = std::make_unique<test::scoped_environment_variable>(
            "KESTRIX_FAKE_TARGET", fake_target_setting(ports_.target_request));
    }
    // The body runs before the members are destroyed, so the processes have ended by the time
    // root_ removes the folder their programs lie in. It also catches targets that the agent
    // started and a failed test left running.
    ~kestrix_target_test() override {
        end_processes_of(executable());
        end_processes_of(impostor());
    }

    std::string product() const { return "target" + std::to_string(platform::process_id()); }
    // For process id 4711 this gives target4711_v_1_3_5_show. Product and version are parsed back
    // out of this name, so its pattern must stay parseable.
    std::string base_name() const { return product() + "_v_1_3_5_show"; }
    product_version_info target_version() const {
        product_version_info version;
        version.parse_file_name(base_name());
        return version;
    }
    std::string install_folder() const { return root_.file("Program Files/" + product() + " 1.3.5"); }
    std::string executable() const { return install_folder() + "/bin64/" + base_name() + "_x64.exe"; }
    // The same file name as the real target but outside the install folder, for the test that
    // tells the two apart by path.
    std::string impostor() const { return root_.file("elsewhere/" + base_name() + "_x64.exe"); }
    // The fake target writes its arguments here, one per line. Tests also take the file's
    // existence as the sign that the program is up.
    std::string arguments_file() const { return executable() + ".arguments"; }
    // Gains one line for each quit request the fake target receives.
    std::string quits_file() const { return executable() + ".quits"; }

    // Version 1.3.6 of the target's product, installed beside 1.3.5.
    product_version_info install_upgrade() const {
        product_version_info upgrade;
        upgrade.parse_file_name(product() + "_v_1_3_6_show");
        const std::string folder = root_.file("Program Files/" + product() + " 1.3.6");
        fs::create_directories(folder + "/bin64");
        fs::copy_file(kelm::test::fake_target_binary(), folder + "/bin64/" + product() + "_v_1_3_6_show_x64.exe");
        // A hive file is replaced as a whole, so the entry of 1.3.5 has to be written again beside
        // the new one. Its UninstallPath is not carried over.
        write_hive("HKEY_LOCAL_MACHINE.json",
                   {{system::get_version_registry_key(target_version()), {{"InstallDir", install_folder()}}},
                    {system::get_version_registry_key(upgrade), {{"InstallDir", folder}}}});
        return upgrade;
    }

    void write_hive(const std::string& name, const nlohmann::json& keys) const {
        test::write_file(registry_.file(name), keys.dump(2));
    }

    kestrix_environment environment(std::shared_ptr<system::process_runner> runner) const {
        kestrix_environment result;
        result.ports = ports_;
        // The name is copied into the lambda, so the function does not depend on the fixture
        // object.
        const std::string name = product();
        result.computer_name = [name] { return name; };
        result.process_runner = std::move(runner);
        return result;
    }

    // Where the fake targets that this test starts listen for requests; the owner is this process.
    std::string fake_target_setting(int32_t request_port) const {
        // Three numbers parted by blanks: request port, status port, owner. Ports 40001 and 40002
        // with process id 4711 give "40001 40002 4711".
        return std::to_string(request_port) + " " + std::to_string(ports_.target_status) + " " +
               std::to_string(platform::process_id());
    }

    // A fake target started by the test itself, deaf to the agent's requests.
    void start_deaf_target(const std::string& path) const {
        platform::process_start start;
        start.arguments = {path};
        // Passes on the whole environment except the fixture's own setting, so that the new
        // process sees one value for the variable and not two.
        for (auto& entry : platform::environment_snapshot())
            if (!entry.starts_with("KESTRIX_FAKE_TARGET=")) start.environment.push_back(std::move(entry));
        // The target listens on this port while the agent sends to ports_.target_request, so the
        // requests never reach it.
        const uint16_t deaf_port = test::free_port(platform::socket_type::datagram);
        start.environment.push_back("KESTRIX_FAKE_TARGET=" + fake_target_setting(deaf_port));
        // start_process returns an error, so false means success. A failed assertion leaves only
        // this helper; the calling test goes on.
        ASSERT_FALSE(platform::start_process(start, false));
        ASSERT_TRUE(wait_until([&] { return fs::exists(path + ".arguments"); }, generous_ms));
    }

    // Copies the name out under the lock, so the caller can compare it while the agent goes on
    // working.
    static std::string exe_of(kestrix& agent) {
        std::lock_guard lock(agent.mutex_);
        return agent.self_.exe;
    }

    static void end_processes_of(const std::string& path) {
        // The list is a snapshot. A process may end before it is opened, in which case the handle
        // is empty and the process is skipped.
        for (const uint32_t id : platform::list_process_ids()) {
            if (platform::process_image_path(id) != path) continue;
            const platform::process_handle process = platform::open_process(id);
            // terminate returns an error, so the wait is entered only if the kill was accepted.
            if (process && !process.terminate()) process.wait_for_exit(10s);
        }
    }

    static uint32_t process_id_of(const std::string& path) {
        for (const uint32_t id : platform::list_process_ids())
            if (platform::process_image_path(id) == path) return id;
        // Zero stands for no process found; with several matches the first one listed wins.
        return 0;
    }

    test::machine_fixture machine_{"one_gpu_two_displays"};
    test::temp_dir root_;
    // The folders are declared before the variables that name them, so the variables are restored
    // first and never point at a removed folder.
    test::temp_dir registry_;
    test::temp_dir home_;
    test::scoped_environment_variable registry_variable_{"KESTRIX_REGISTRY_DIR", registry_.path()};
    test::scoped_environment_variable config_home_{"XDG_CONFIG_HOME", home_.path()};
    kestrix_ports ports_;
    // A pointer, because its value depends on ports that are known only inside the constructor's
    // body.
    std::unique_ptr<test::scoped_environment_variable> fake_target_;
};

TEST_F(kestrix_target_test, launch_starts_the_installed_executable_with_its_arguments_and_the_subnet) {
    const auto runner = std::make_shared<system::recording_process_runner>();
    kestrix agent(environment(runner));
    {
        std::lock_guard lock(agent.mutex_);
        // The agent has not been started here: the installed version is found by construction
        // alone.
        ASSERT_EQ(agent.self_.target_pvi, target_version());
        agent.self_.target_args = "-no_gui";
        agent.adapter_.network_id = 0xC0A80100;
    }
    agent.launch_target();
    {
        std::lock_guard lock(agent.mutex_);
        // These arguments already name a subnet, so the launch must not append the adapter's as a
        // second one.
        agent.self_.target_args = "-subnet 10.0.0.0";
    }
    agent.launch_target();
    EXPECT_EQ(runner->argument_lists(), (std::vector<strings>{{executable(), "-no_gui", "-subnet", "192.168.1.0"},
                                                              {executable(), "-subnet", "10.0.0.0"}}));
    ASSERT_EQ(runner->runs().size(), 2u);
    EXPECT_TRUE(runner->runs()[0].run_in_background) << "the target lives on its own";
    EXPECT_FALSE(runner->runs()[0].run_as_administrator);
}

TEST_F(kestrix_target_test, a_running_target_is_never_started_twice) {
    const auto runner = std::make_shared<counting_runner>();
    kestrix agent(environment(runner));
    {
        std::lock_guard lock(agent.mutex_);
        // Two blanks on purpose: the arguments file must show two arguments and no empty one
        // between them.
        agent.self_.target_args = "-stubborn  -no_gui";
    }
    agent.launch_target();
    // The second launch can notice the first target only once that process exists, so the test
    // waits for its file.
    ASSERT_TRUE(wait_until([&] { return fs::exists(arguments_file()); }, generous_ms));
    // No adapter was set here, so the appended network is 0.0.0.0.
    EXPECT_EQ(test::read_file(arguments_file()), "-stubborn\n-no_gui\n-subnet\n0.0.0.0\n");
    agent.launch_target();
    EXPECT_EQ(runner->starts, 1);
}

TEST_F(kestrix_target_test, the_status_link_takes_an_identity_only_from_127_0_0_1_naming_the_target) {
    // The real executable has to be running, so that the messages below are turned down for their
    // sender, path or type and not for want of a process.
    start_deaf_target(executable());
    // The test takes the target's place on the request port, and does so before the agent starts
    // so that the first request is not lost.
    test::udp_node target_side("127.0.0.1", static_cast<uint16_t>(ports_.target_request));
    ASSERT_TRUE(target_side.is_bound());
    kestrix agent(environment(nullptr));
    agent.start();
    // True only for a datagram that parses as a status request with an empty value. Each call
    // consumes one datagram, so calls in a row count the agent's periods.
    const auto status_request = [&] {
        const auto received = target_side.receive(generous_ms);
        int32_t type = -1;
        std::string value;
        std::string bin;
        return received && kestrix_command::parse(*received, type, value, bin) &&
               type == command_target_status_request && value.empty();
    };
    // The first request shows that the agent's step is running, so its status port can be used
    // from here on.
    ASSERT_TRUE(status_request());

    const auto status_port = static_cast<uint16_t>(ports_.target_status);
    // The link listens on loopback's 127.0.0.1 alone: the port is free on every other address.
    EXPECT_TRUE(test::udp_node("127.0.0.2", status_port).is_bound());
    test::udp_node stranger("127.0.0.2");
    test::udp_node local("127.0.0.1");
    ASSERT_TRUE(stranger.send(kestrix_command::serialize(command_target_status, executable(), {}), status_port));
    // A running process, but not the target: this test itself.
    ASSERT_TRUE(local.send(kestrix_command::serialize(command_target_status, platform::executable_path(), {}),
                           status_port));
    // The right sender and the right path, but a command that is not a status answer.
    ASSERT_TRUE(local.send(kestrix_command::serialize(command_quit_target, executable(), {}), status_port));
    // Five hundred datagrams of 1 to 7 bytes, too short to be sensible commands; the link has to
    // get past them and stay usable.
    for (int i = 0; i < 500; ++i) local.send(std::string(i % 7 + 1, '\x02'), status_port);
    // Two more periods: the step has drained the link and announced since.
    ASSERT_TRUE(status_request());
    // The first of the two requests may have been on its way before the datagrams above were read,
    // so a second one is awaited.
    ASSERT_TRUE(status_request());
    EXPECT_EQ(exe_of(agent), "");

    std::string windows_name = base_name() + "_x64.exe";
    // Neither the upper case nor the foreign folder may matter: the identity is matched by file
    // name without regard to case, and exe then holds the bare name just as it was sent.
    std::transform(windows_name.begin(), windows_name.end(), windows_name.begin(), ::toupper);
    ASSERT_TRUE(local.send(kestrix_command::serialize(command_target_status, "C:\\Shows\\" + windows_name, {}),
                           status_port));
    EXPECT_TRUE(wait_until([&] { return exe_of(agent) == windows_name; }, generous_ms));
}

TEST_F(kestrix_target_test, a_target_that_ignores_quit_is_asked_each_second_and_killed_after_the_time_out) {
    // Time as the agent sees it moves only through advance_ms, while wait_until goes on in real
    // time. The test can therefore place each step exactly, however slow the machine is.
    platform::fake_clock clock(10'000'000, 1'700'000'000'000);
    kestrix agent(environment(std::make_shared<counting_runner>()));
    {
        std::lock_guard lock(agent.mutex_);
        agent.self_.target_args = "-stubborn";
        agent.self_.quit_target_timeout = 5000;
    }
    agent.start();
    agent.launch_target();
    ASSERT_TRUE(wait_until([&] { return fs::exists(arguments_file()); }, generous_ms));
    // Opened while the target is alive, so that its end can be awaited later without searching for
    // it again.
    const platform::process_handle target = platform::open_process(process_id_of(executable()));
    ASSERT_TRUE(target);
    // Each period sends a status request; the answer is announced in the next one.
    ASSERT_TRUE(wait_until(
        [&] {
            // Just over one second, so that one more period is due; the 300 ms of real time let
            // the agent act on it.
            clock.advance_ms(1001);
            return wait_until([&] { return !exe_of(agent).empty(); }, 300);
        },
        generous_ms));

    // The quit needs the identity learned above; its time-out of 5000 ms starts to run here.
    agent.execute_command(command_quit_target, {}, {});
    ASSERT_TRUE(wait_until([&] { return count_lines(quits_file()) == 1; }, generous_ms));
    // Three advances of 1001 ms make 3003 ms, still short of the time-out. The count is awaited
    // before each further advance; otherwise two periods could run together into one request.
    for (size_t requests = 2; requests <= 4; ++requests) {
        clock.advance_ms(1001);
        ASSERT_TRUE(wait_until([&] { return count_lines(quits_file()) == requests; }, generous_ms));
    }
    // A wait of 0 ms only asks whether the process has ended.
    EXPECT_FALSE(target.wait_for_exit(0ms)) << "killed before the time-out";
    clock.advance_ms(2000);  // 5003 ms since the quit began
    EXPECT_TRUE(target.wait_for_exit(std::chrono::milliseconds(generous_ms)));
}

TEST_F(kestrix_target_test, restart_without_a_known_target_launches_it_once_the_empty_quit_is_done) {
    const auto runner = std::make_shared<system::recording_process_runner>();
    kestrix agent(environment(runner));
    agent.start();
    // No target has announced itself, so there is nothing to ask to quit and the restart goes
    // straight on to the launch.
    agent.execute_command(command_restart_target, {}, {});
    ASSERT_TRUE(wait_until([&] { return !runner->runs().empty(); }, generous_ms));
    EXPECT_EQ(runner->argument_lists().front().front(), executable());
}

TEST_F(kestrix_target_test, reboot_and_shutdown_in_one_step_reboot_first) {
    kestrix agent(environment(std::make_shared<system::recording_process_runner>()));
    agent.start();
    {
        // Holding the lock keeps the agent's step from running between the two commands, so it
        // finds both pending at once. Shutdown is given first to show that the order of arrival
        // does not decide.
        std::lock_guard lock(agent.mutex_);
        agent.execute_command(command_shutdown_machine, {}, {});
        agent.execute_command(command_reboot_machine, {}, {});
    }
    const auto power_calls = [&] {
        strings calls;
        // The simulated machine logs other calls as well; only the two power calls are kept, in
        // the order they were made.
        for (const auto& call : machine_.call_log())
            if (call == "reboot" || call == "shutdown") calls.push_back(call);
        return calls;
    };
    ASSERT_TRUE(wait_until([&] { return power_calls().size() == 2; }, generous_ms));
    EXPECT_EQ(power_calls(), (strings{"reboot", "shutdown"}));
}

// A session that never had an autostart entry has no folder for it; one that cannot be written
// is said, never shown as done.
TEST_F(kestrix_target_test, the_startup_entry_makes_its_folder_and_a_failed_write_is_logged) {
    ASSERT_FALSE(fs::exists(home_.file("autostart")));
    kestrix agent(environment(nullptr));
    // The value carries two switches, then the auto-run delay and the quit time-out, both in
    // milliseconds.
    agent.execute_command(command_set_start_options, write_start_options({true, true, 2500, 7000}), {});
    EXPECT_TRUE(has_startup_shortcut());

    fs::remove_all(home_.file("autostart"));
    // A plain file under the folder's name makes it impossible to create the folder, and so to
    // write the entry.
    test::write_file(home_.file("autostart"), "a file where the folder belongs");
    // Begun only now, so the messages found below belong to the second command.
    test::log_capture log;
    agent.execute_command(command_set_start_options, write_start_options({true, true, 2500, 7000}), {});
    EXPECT_FALSE(has_startup_shortcut());
    EXPECT_TRUE(log.contains("Cannot write the startup entry", log_level_error));
    EXPECT_TRUE(log.contains("will not run on system startup", log_level_error));
}

TEST_F(kestrix_target_test, start_options_set_the_time_outs_and_create_or_delete_the_startup_shortcut) {
    fs::create_directories(home_.file("autostart"));
    kestrix agent(environment(nullptr));
    // Records where the agent itself is installed. The startup entry is built from this folder, so
    // it has to be there before the command runs.
    const std::string agent_key = system::get_product_registry_key(get_application_name());
    ASSERT_TRUE(system::create_registry_key(agent_key, system::hklm));
    ASSERT_TRUE(system::set_registry_value(agent_key, "InstallDir", "/opt/QAV Kestrix", system::hklm));

    agent.execute_command(command_set_start_options, write_start_options({true, true, 2500, 7000}), {});
    ASSERT_TRUE(has_startup_shortcut());
    EXPECT_NE(test::read_file(get_startup_shortcut_path()).find("/opt/QAV Kestrix/QAV Kestrix.exe"), std::string::npos);
    {
        std::lock_guard lock(agent.mutex_);
        EXPECT_TRUE(agent.self_.auto_run_target);
        EXPECT_EQ(agent.self_.auto_run_target_timeout, 2500);
        EXPECT_EQ(agent.self_.quit_target_timeout, 7000);
    }
    // An empty value is not ignored: it switches both options off and puts the time-outs back to
    // 10000 and 20000.
    agent.execute_command(command_set_start_options, {}, {});
    EXPECT_FALSE(has_startup_shortcut());
    // This lock is held to the end of the test, so the direct changes to settings_ and self_ below
    // cannot meet a step of the agent.
    std::lock_guard lock(agent.mutex_);
    EXPECT_FALSE(agent.self_.auto_run_target);
    EXPECT_EQ(agent.self_.auto_run_target_timeout, 10000);
    EXPECT_EQ(agent.self_.quit_target_timeout, 20000);

    // The GUI's check boxes with the node's time-outs, sent to the selection: here the node itself.
    agent.get_or_add_system(agent.self_.name).name = agent.self_.name;
    agent.settings_.auto_run_kx_ui_state = true;
    agent.settings_.auto_run_target_ui_state = true;
    // Only this time-out is changed. The quit time-out must come through the sending and reading
    // with its 20000 intact.
    agent.self_.auto_run_target_timeout = 1234;
    agent.send_start_options();
    EXPECT_TRUE(has_startup_shortcut());
    EXPECT_TRUE(agent.self_.auto_run_target);
    EXPECT_EQ(agent.self_.auto_run_target_timeout, 1234);
    EXPECT_EQ(agent.self_.quit_target_timeout, 20000);

    // The check boxes the configuration file holds are the ones sent.
    std::istringstream file("<nm>\n<auto_run_kx_ui_state>\n0\n</auto_run_kx_ui_state>\n"
                            "<auto_run_target_ui_state>\n0\n</auto_run_target_ui_state>\n</nm>\n");
    // Both boxes were true until now; the file sets them to 0, and the next sending must follow
    // the file.
    agent.read_configuration(file);
    agent.send_start_options();
    EXPECT_FALSE(has_startup_shortcut());
    EXPECT_FALSE(agent.self_.auto_run_target);
}

TEST_F(kestrix_target_test, product_and_project_commands) {
    kestrix agent(environment(nullptr));
    agent.execute_command(command_set_target_project, "Show: 1/2", {});
    // The colon is replaced by an underscore while the blank and the slash stay, so the stored
    // name differs from the one sent.
    EXPECT_EQ(system::get_current_project(product()), "Show_ 1/2");
    agent.execute_command(command_set_target_project, {}, {});
    EXPECT_EQ(system::get_current_project(product()), "Default Project");

    // Kept to show that the next command, whose text is not a product name, leaves the user's hive
    // unchanged to the byte.
    const std::string user_hive = test::read_file(registry_.file("HKEY_CURRENT_USER.json"));
    agent.execute_command(command_set_target_product, "No QAV Products", {});
    EXPECT_EQ(test::read_file(registry_.file("HKEY_CURRENT_USER.json")), user_hive);

    // This product has no registry entry, yet it is accepted: the name yields product "other" and
    // version 2.4.10, without "beta" in the product name, and a projects folder is recorded for
    // the user.
    agent.execute_command(command_set_target_product, "other_beta_v_2_4_10_show_x64", {});
    std::string projects;
    EXPECT_TRUE(system::get_registry_value(system::get_product_registry_key("other"), "ProjectsDir", projects,
                                           system::hkcu));
    std::lock_guard lock(agent.mutex_);
    EXPECT_EQ(agent.self_.target_pvi.get_product_name(), "other");
    EXPECT_EQ(agent.self_.target_pvi.get_version(), (version_number{2, 4, 10}));
    EXPECT_EQ(agent.self_.target_workspace, "Default Project");
}

TEST_F(kestrix_target_test, the_argument_line_of_the_gui_is_edited_token_by_token) {
    kestrix agent(environment(nullptr));
    std::istringstream file("<nm>\n<target_arguments>\n-no_gui -subnet 1.2.3.4 -keep_taskbar\n</target_arguments>\n</nm>\n");
    agent.read_configuration(file);
    agent.set_target_argument("-subnet", "10.0.0.0", false);
    EXPECT_EQ(agent.settings_.target_arguments, "-no_gui -keep_taskbar");
    // True adds the option and its value at the end of the line; the other tokens keep their
    // order.
    agent.set_target_argument("-subnet", "10.0.0.0", true);
    EXPECT_EQ(agent.settings_.target_arguments, "-no_gui -keep_taskbar -subnet 10.0.0.0");
    // The edited line is the one the file keeps.
    std::ostringstream saved;
    agent.write_configuration(saved);
    EXPECT_NE(saved.str().find("<target_arguments>\n-no_gui -keep_taskbar -subnet 10.0.0.0\n"), std::string::npos);
}

TEST_F(kestrix_target_test, uninstall_runs_the_versions_uninstaller_silently) {
    const std::string uninstaller = install_folder() + "/uninstall.exe";
    test::write_file(uninstaller, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.received\"\n");
    // The script has to be executable to be started at all.
    fs::permissions(uninstaller, fs::perms::owner_all);
    kestrix agent(environment(nullptr));
    {
        std::lock_guard lock(agent.mutex_);
        // Cleared first, so that finding it set at the end can only come from what follows.
        agent.installed_products_dirty_ = false;
    }
    // A version that is not installed has no uninstaller to look up, so nothing may run.
    agent.execute_command(command_uninstall_product, "other_v_9_9_9_show_x64", {});
    EXPECT_FALSE(fs::exists(uninstaller + ".received"));
    agent.execute_command(command_uninstall_product, base_name() + "_x64", {});
    // Read without waiting, so the command must return only after the uninstaller has finished.
    // The single line shows that /S was the only argument.
    EXPECT_EQ(test::read_file(uninstaller + ".received"), "/S\n");
    std::lock_guard lock(agent.mutex_);
    // The installed products have to be listed again after an uninstall.
    EXPECT_TRUE(agent.installed_products_dirty_);
}

TEST_F(kestrix_target_test, taskbar_commands_act_on_the_machine) {
    const test::log_capture capture;
    kestrix agent(environment(nullptr));
    agent.execute_command(command_hide_taskbar, {}, {});
    // Asked of the simulated machine and not of the agent, so the command must really have reached
    // it.
    EXPECT_EQ(platform::is_taskbar_visible(), false);
    agent.execute_command(command_show_taskbar, {}, {});
    EXPECT_EQ(platform::is_taskbar_visible(), true);
    EXPECT_TRUE(capture.contains("Hiding Taskbar.", log_level_info));
    EXPECT_TRUE(capture.contains("Showing Taskbar.", log_level_info));
}

TEST_F(kestrix_target_test, a_process_that_only_bears_the_targets_name_is_not_killed) {
    fs::create_directories(fs::path(impostor()).parent_path());
    fs::copy_file(kelm::test::fake_target_binary(), impostor());
    start_deaf_target(impostor());
    // The handle is taken before the agent can act, so the process can be checked for survival
    // later.
    const platform::process_handle process = platform::open_process(process_id_of(impostor()));
    ASSERT_TRUE(process);
    const auto runner = std::make_shared<system::recording_process_runner>();
    kestrix agent(environment(runner));
    agent.start();
    test::udp_node local("127.0.0.1");
    // Sent again until taken: the link's port is bound only by the agent's first step.
    ASSERT_TRUE(wait_until(
        [&] {
            // The link accepts this identity because the file name fits; only the kill looks at
            // the full path. That is why the wrong process can become known as the target.
            local.send(kestrix_command::serialize(command_target_status, impostor(), {}),
                       static_cast<uint16_t>(ports_.target_status));
            return wait_until([&] { return !exe_of(agent).empty(); }, 300);
        },
        generous_ms));

    // Starts after the identity has been taken, so the warning can only stem from the kill
    // command.
    const test::log_capture capture;
    agent.execute_command(command_kill_target, {}, {});
    EXPECT_TRUE(capture.contains("it is not the installed target", log_level_warning));
    EXPECT_FALSE(process.wait_for_exit(0ms));

    // Nor is a refused kill a target gone: a restart into a new version waits instead of
    // starting a second show program.
    ASSERT_TRUE(agent.set_local_target_pvi(install_upgrade()));
    {
        std::lock_guard lock(agent.mutex_);
        // With no time allowed for quitting, the restart reaches its kill at once instead of
        // waiting for the default time-out.
        agent.self_.quit_target_timeout = 0;
    }
    agent.execute_command(command_restart_target, {}, {});
    // The absence of a start cannot be waited for, so the agent's steps get a fixed time in which
    // a wrong launch would show.
    test::pause_ms(300);
    EXPECT_TRUE(runner->runs().empty());
    EXPECT_FALSE(process.wait_for_exit(0ms));
}

TEST_F(kestrix_target_test, after_an_upgrade_the_old_version_is_still_killed_even_once_its_file_is_gone) {
    const product_version_info upgrade = install_upgrade();
    kestrix agent(environment(std::make_shared<counting_runner>()));
    {
        std::lock_guard lock(agent.mutex_);
        // Makes the target ignore quit requests, so its end below can only come from the kill.
        agent.self_.target_args = "-stubborn";
    }
    agent.start();
    agent.launch_target();
    ASSERT_TRUE(wait_until([&] { return fs::exists(arguments_file()); }, generous_ms));
    // Taken now, because a search by path may no longer find the process once its file has been
    // removed.
    const platform::process_handle target = platform::open_process(process_id_of(executable()));
    ASSERT_TRUE(target);
    // The kill depends on the agent knowing which program is running, so the identity must arrive
    // before the version changes.
    ASSERT_TRUE(wait_until([&] { return !exe_of(agent).empty(); }, generous_ms));

    // The new version becomes the target, and its installer replaces the old one's files.
    ASSERT_TRUE(agent.set_local_target_pvi(upgrade));
    // On Linux a running program survives the removal of its file, so the old target keeps running
    // although its path is gone.
    fs::remove(executable());
    agent.execute_command(command_kill_target, {}, {});
    // No time is allowed, so the process must have ended by the time the kill command returns.
    EXPECT_TRUE(target.wait_for_exit(0ms));
}

TEST_F(kestrix_target_test, the_auto_run_launch_waits_and_is_ended_by_the_agents_end) {
    const auto runner = std::make_shared<system::recording_process_runner>();
    {
        kestrix agent(environment(runner));
        // The delay is one hour. Leaving the block destroys the agent, which has to break off the
        // wait; otherwise the test would hang here.
        agent.launch_target_async(3'600'000);
    }
    EXPECT_TRUE(runner->runs().empty());
    kestrix agent(environment(runner));
    // With a delay of 0 the same path launches at once, which shows that the empty list above was
    // due to the ended wait.
    agent.launch_target_async(0);
    ASSERT_TRUE(wait_until([&] { return runner->runs().size() == 1; }, generous_ms));
    EXPECT_EQ(runner->argument_lists().front().front(), executable());
}

}  // namespace
}  // namespace kelm::socket
