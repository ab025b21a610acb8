/*
 * Exercises starting, awaiting, elevating, finding and ending processes, mostly with real child
 * processes. A test puts a role and a report path in the environment and starts a copy of this
 * executable; the copy plays the role during static initialization, writes what it saw as JSON and
 * exits before main. Reporters and lock holders then stay until a ".release" file appears beside
 * the report. Tests create that file in advance when the child may end at once, or later when it
 * has to stay alive. Variables must therefore be set before the start and remain set until the
 * child has inherited them.
 */
#include "kelm/system/process_tools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "kelm/log.h"
#include "kelm/platform/host.h"
#include "kelm/platform/json.h"
#include "kelm/platform/simulated_machine.h"
#include "kelm/platform/taskbar.h"
#include "kelm/signal.h"
#include "kelm/string_utils.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

// This program is also the child that the tests start: with KESTRIX_TEST_CHILD_ROLE set it plays
// that role before any test runs and ends with the role's exit code.

namespace kelm::system {
namespace {

using scoped_variable = test::scoped_environment_variable;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* role_variable = "KESTRIX_TEST_CHILD_ROLE";
// Base path for all files exchanged with a child: the report itself and, with an ending added,
// ".tmp", ".release" and ".slot".
constexpr const char* report_variable = "KESTRIX_TEST_REPORT";

// An unset variable and an empty one look the same to callers. The null check is needed because a
// std::string must not be built from a null pointer.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void write_report(const json& report) {
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the rename. The rename puts the report in place in one step, so a reader
    // polling for the path cannot parse a half-written one.
    std::ofstream(environment(report_variable) + ".tmp") << report.dump();
    std::filesystem::rename(environment(report_variable) + ".tmp", environment(report_variable));
}

// Roles run before main, so the arguments are taken from /proc, where each one ends with a zero
// byte. Splitting there keeps empty arguments and those with spaces or newlines intact. The
// program's own name comes first and is dropped.
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0')) arguments.push_back(argument);
    arguments.erase(arguments.begin());
    return arguments;
}

// Polls 3000 times at 10 ms, so it gives up after about 30 seconds. The last check counts a file
// that appeared during the final sleep.
bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 3000 && !std::filesystem::exists(path); ++i) std::this_thread::sleep_for(10ms);
    return std::filesystem::exists(path);
}

// What the started program received and saw.
int report_role() {
    json report = {{"arguments", own_arguments()},
                   {"folder", std::filesystem::current_path().string()},
                   {"elevated", is_process_elevated()},
                   {"elevated_variable", environment("KESTRIX_ELEVATED")},
                   {"pid", platform::process_id()}};
    // A timeout of 0 asks without waiting, so the report tells whether that process had already
    // ended when this one started.
    if (const std::string waited = environment("KESTRIX_TEST_WAITED_PID"); !waited.empty())
        report["waited_process_ended"] = platform::wait_for_process_exit(std::stoul(waited), 0ms);
    write_report(report);
    // The time limit keeps a child from staying forever when its test failed before the release; 2
    // marks that case.
    if (wait_for_file(environment(report_variable) + ".release") == false) return 2;
    // Without KESTRIX_TEST_EXIT the text is empty, atoi gives 0 and the reporter ends
    // successfully.
    return std::atoi(environment("KESTRIX_TEST_EXIT").c_str());
}

// Not elevated (KESTRIX_ELEVATED=0): relaunch this program elevated as a reporter.
int relaunch_role() {
    // Splitting at spaces makes "env -i" a program and one argument. An empty text leaves the
    // launcher setting untouched.
    if (const std::string launcher = environment("KESTRIX_TEST_LAUNCHER"); !launcher.empty())
        platform::set_elevation_launcher(string_utils::split(launcher, ' '));
    // The new process inherits this environment, so without the change of role it would relaunch
    // itself again and again.
    setenv(role_variable, "report", 1);
    int32_t status = -1;
    const bool done = run_command_with_callback({platform::executable_path(), "relaunched"},
                                                [&status](int32_t code) { status = code; });
    // The status starts at -1, so 0 here shows that the callback ran and that the reporter ended
    // well.
    return done && status == 0 ? 0 : 1;
}

// The agent's relaunch: a copy that starts once this process has ended, then quit.
int relaunch_after_exit_role() {
    setenv(role_variable, "report", 1);
    // The copy compares against this process id, which is also the one that its start waits for
    // below.
    setenv("KESTRIX_TEST_WAITED_PID", std::to_string(platform::process_id()).c_str(), 1);
    run_command_options options;
    options.arguments = {platform::executable_path()};
    options.run_in_background = true;
    options.wait_for_process_id = platform::process_id();
    if (!run_command(options)) return 1;
    // Ends this process with 0, which is what the waiting copy needs before it can start. Were the
    // call to return, the 3 below would reach the test as a wrong exit status.
    quit_process(0, false);
    return 3;
}

int describe_role() {
    // Only the text of the command is built, so pkexec is named here but not started.
    platform::set_elevation_launcher({"pkexec"});
    run_command_options options;
    options.arguments = {"/bin/true"};
    options.working_directory = "/";
    options.run_as_administrator = true;
    write_report({{"text", get_command_line_text(options)}});
    return 0;
}

// An elevated start whose launcher is missing.
int missing_launcher_role() {
    platform::set_elevation_launcher({"no-such-launcher-anywhere"});
    const test::log_capture log;
    int32_t status = -1;
    // The callback is expected to run even though nothing starts: the test looks for 127 in place
    // of the -1 set here.
    const bool done = run_command_with_callback({"/bin/true"}, [&status](int32_t code) { status = code; });
    const std::vector<std::string> errors = log.texts(log_level_error);
    write_report({{"done", done}, {"status", status}, {"error", errors.empty() ? "" : errors.front()}});
    return 0;
}

int hold_lock_role() {
    // The lock has to stay held while the test tries to take it, so the process reports first and
    // then waits for its release.
    const bool held = acquire_single_instance_mutex(environment("KESTRIX_TEST_LOCK"));
    write_report({{"held", held}});
    return wait_for_file(environment(report_variable) + ".release") ? 0 : 2;
}

int quit_role(bool post_quit) {
    // -1 stands for "nothing posted", as the quit code used below is 7.
    std::atomic<int32_t> posted{-1};
    set_quit_message_poster([&posted](int32_t code) { posted = code; });
    // The slot leaves a file because the process may end inside quit_process, and a variable would
    // be lost with it.
    auto token = quit_signal().connect([] { std::ofstream(environment(report_variable) + ".slot") << "ran"; });
    // Without post_quit the process ends here with 7 and no report is written. With it the code
    // goes to the poster, the call returns, and the report and exit status 0 follow.
    quit_process(7, post_quit);
    write_report({{"posted", posted.load()}});
    return 0;
}

int run_child_role(const std::string& role) {
    if (role == "report") return report_role();
    if (role == "relaunch") return relaunch_role();
    if (role == "relaunch_after_exit") return relaunch_after_exit_role();
    if (role == "describe") return describe_role();
    if (role == "missing_launcher") return missing_launcher_role();
    if (role == "hold_lock") return hold_lock_role();
    if (role == "quit") return quit_role(false);
    if (role == "post_quit") return quit_role(true);
    // Differs from the codes that the roles return, so a misspelled role name shows in the exit
    // status.
    return 99;
}

// The lambda runs while this variable is initialized, before main and thus before GoogleTest reads
// the command line; an argument such as --gtest_list_tests therefore does nothing in a child.
// _Exit ends the process without running destructors or exit handlers.
[[maybe_unused]] const bool played_child_role = [] {
    if (const std::string role = environment(role_variable); !role.empty()) std::_Exit(run_child_role(role));
    // A copy started without a role must never run the tests again: they start copies too.
    if (!environment("KESTRIX_TEST_PARENT").empty()) std::_Exit(98);
    // Children inherit this mark. One with a role has left above before the mark is looked at,
    // while one without a role finds it and ends with 98.
    setenv("KESTRIX_TEST_PARENT", "1", 1);
    return false;
}();

// Does not throw on bad content: a report that never came gives an empty object, and text that is
// no JSON gives a discarded value. Either way the test's comparisons fail instead of the program
// ending.
json read_report(const std::string& path) {
    if (!wait_for_file(path)) return json::object();
    return json::parse(test::read_file(path), nullptr, false);
}

// Starts this program in a role and blocks until it ended; the child's exit status.
int32_t run_role(const std::string& role, const std::vector<std::string>& arguments = {},
                 const std::string& folder = {}) {
    scoped_variable role_set(role_variable, role);
    std::vector<std::string> command = {platform::executable_path()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int32_t status = -1;
    // A foreground run with a callback returns only after the callback, so the status is filled in
    // by the next line. It stays -1 if the callback never ran.
    run_command(command, folder, [&status](int32_t code) { status = code; }, false, false);
    return status;
}

// Starts a reporter in the background that stays until released; its process id, 0 on failure.
uint32_t start_held_reporter(const std::string& report, std::promise<int32_t>& done,
                             const std::string& program = platform::executable_path()) {
    const scoped_variable role(role_variable, "report");
    const scoped_variable report_set(report_variable, report);
    // The promise is held by reference and set when the program ends, so the caller must keep it
    // alive until then.
    if (!run_command({program}, {}, [&done](int32_t code) { done.set_value(code); }, true, false)) return 0;
    // Waiting for the report also shows that the child has started and taken over the environment,
    // so the two variables may go out of scope on return.
    return read_report(report).value("pid", 0u);
}

class process_tools_test : public testing::Test {
protected:
    void SetUp() override { report_ = directory_.file("report.json"); }
    // May be called before the child starts; the child then finds the file at once and does not
    // stay.
    void release() { test::write_file(report_ + ".release", ""); }

    test::temp_dir directory_;
    std::string report_;
};

TEST_F(process_tools_test, arguments_reach_the_program_unchanged) {
    const scoped_variable report(report_variable, report_);
    release();
    // A shell reading any of these would split, expand or redirect them. The touch would create
    // "pwned" in the working folder, which is the folder checked at the end.
    const std::vector<std::string> arguments = {"two words", "it's \"quoted\"", "&", "$(touch pwned)", ";",
                                                "a|b^c&d<e>f", "", "tab\there", "*", "--gtest_list_tests"};
    ASSERT_EQ(run_role("report", arguments, directory_.path()), 0);
    const json got = read_report(report_);
    EXPECT_EQ(got["arguments"].get<std::vector<std::string>>(), arguments);
    // The child's current path has symbolic links resolved, so the expected one must be resolved
    // too.
    EXPECT_EQ(got["folder"], std::filesystem::canonical(directory_.path()).string());
    EXPECT_FALSE(std::filesystem::exists(directory_.file("pwned")));
}

TEST_F(process_tools_test, foreground_callback_gets_the_exit_status) {
    const scoped_variable report(report_variable, report_);
    const scoped_variable exit_code("KESTRIX_TEST_EXIT", "3");
    const scoped_variable role(role_variable, "report");
    release();
    int32_t status = -1;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id callback_thread;
    const bool result = run_command({platform::executable_path()}, {}, [&](int32_t code) {
        status = code;
        callback_thread = std::this_thread::get_id();
    }, false, false);
    // The program did start; false comes from its exit status 3. The callback ran on the calling
    // thread, so the status is complete when the call returns.
    EXPECT_FALSE(result);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(callback_thread, caller);
}

TEST_F(process_tools_test, background_callback_runs_on_a_waiter_thread) {
    const scoped_variable report(report_variable, report_);
    const scoped_variable role(role_variable, "report");
    // Carries the status together with the thread's id, because the callback runs on another
    // thread and plain variables would need a lock.
    std::promise<std::pair<int32_t, std::thread::id>> finished;
    const bool started = run_command({platform::executable_path()}, {}, [&finished](int32_t code) {
        finished.set_value({code, std::this_thread::get_id()});
    }, true, false);
    ASSERT_TRUE(started);
    // The program waits for the release file: the call above cannot have waited for it.
    EXPECT_TRUE(wait_for_file(report_));
    release();
    auto outcome = finished.get_future();
    // The time limit turns a callback that never comes into a failure rather than a hang, since
    // get() would wait without end.
    ASSERT_EQ(outcome.wait_for(30s), std::future_status::ready);
    const auto [code, thread] = outcome.get();
    EXPECT_EQ(code, 0);
    EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(process_tools_test, starts_without_callback_do_not_wait_for_the_program) {
    const scoped_variable role(role_variable, "report");
    for (const bool background : {false, true}) {
        // Each round has its own report, so the second cannot pass by reading what the first left
        // behind.
        const std::string path = directory_.file(background ? "background.json" : "foreground.json");
        const scoped_variable report(report_variable, path);
        run_command_options options;
        options.arguments = {platform::executable_path(), background ? "background" : "foreground"};
        options.run_in_background = background;
        // The program stays until released, so a call that waited for it would never return.
        EXPECT_TRUE(run_command(options));
        const json got = read_report(path);
        EXPECT_EQ(got["arguments"], json::array({options.arguments[1]})) << background;
        test::write_file(path + ".release", "");
        // Without a callback the process id in the report is the only handle on the child. Waiting
        // for it keeps the child from outliving the temporary folder.
        EXPECT_TRUE(platform::wait_for_process_exit(got.value("pid", 0u), 30s));
    }
}

TEST_F(process_tools_test, a_program_that_cannot_start_fails_clearly) {
    const test::log_capture log;
    // A missing launcher is named, not the program it would have started.
    {
        const scoped_variable report(report_variable, report_);
        // The child must take itself for not elevated, or it would start /bin/true directly and
        // never need the launcher.
        const scoped_variable elevated("KESTRIX_ELEVATED", "0");
        ASSERT_EQ(run_role("missing_launcher"), 0);
        const json got = read_report(report_);
        EXPECT_EQ(got["done"], false);
        EXPECT_EQ(got["status"], 127);
        EXPECT_EQ(got["error"], "Cannot start no-such-launcher-anywhere: err=2 (0x2) No such file or directory");
    }

    // Starts at 0, the value of success, so the 127 below can only come from the callback.
    int32_t status = 0;
    EXPECT_FALSE(run_command({directory_.file("missing program")}, {}, [&](int32_t code) { status = code; }, false,
                             false));
    EXPECT_EQ(status, 127);
    run_command_options options;
    options.arguments = {"no-such-program-anywhere"};
    EXPECT_FALSE(run_command(options));
    EXPECT_TRUE(log.contains("Cannot start no-such-program-anywhere: err=2 (0x2) ", log_level_error));

    // A new capture, since the first one already holds the failures above. An empty command is
    // refused without a message.
    const test::log_capture quiet;
    EXPECT_FALSE(run_command(run_command_options{}));
    EXPECT_TRUE(quiet.messages().empty());
}

TEST_F(process_tools_test, logs_the_command_before_running_it) {
    const test::log_capture log;
    int32_t status = -1;
    ASSERT_TRUE(run_command({"/bin/sh", "-c", "exit 0"}, directory_.path(), [&](int32_t code) { status = code; },
                            false, false));
    const auto texts = log.texts(log_level_info);
    // Must stop the test on failure, as the next two lines index into the list.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Running command:");
    // Only the argument with a space is quoted; "/bin/sh" and "-c" stay bare.
    EXPECT_EQ(texts[1], "> in " + directory_.path() + ": /bin/sh -c 'exit 0'");
}

TEST(process_tools_command_line, describes_waits_folders_and_arguments) {
    struct row {
        std::vector<std::string> arguments;
        uint32_t wait_for_process_id;
        uint32_t wait_timeout;
        std::string expected;
    };
    // With process id 0 the timeout of 10 is not mentioned, and with timeout 0 the limit is left
    // out. An empty argument shows as a pair of quotes. An apostrophe closes the quoted text,
    // follows escaped and opens it again, so it's becomes 'it'\''s'.
    const row rows[] = {
        {{"/bin/true"}, 0, 10, "in /srv: /bin/true"},
        {{"/bin/true", "two words", "it's"}, 0, 10, "in /srv: /bin/true 'two words' 'it'\\''s'"},
        {{"/bin/true", ""}, 0, 10, "in /srv: /bin/true ''"},
        {{"/bin/true"}, 42, 10, "after process 42 ends (at most 10 s), in /srv: /bin/true"},
        {{"/bin/true"}, 42, 0, "after process 42 ends, in /srv: /bin/true"},
    };
    for (const auto& row : rows) {
        run_command_options options;
        options.arguments = row.arguments;
        options.working_directory = "/srv";
        options.wait_for_process_id = row.wait_for_process_id;
        options.wait_timeout = row.wait_timeout;
        EXPECT_EQ(get_command_line_text(options), row.expected);
    }
}

TEST_F(process_tools_test, elevation_is_asked_only_when_not_elevated) {
    const scoped_variable report(report_variable, report_);
    {
        // The child inherits "1" and counts as elevated, so the request for administrator rights
        // adds nothing to the command.
        const scoped_variable elevated("KESTRIX_ELEVATED", "1");
        ASSERT_EQ(run_role("describe"), 0);
        EXPECT_EQ(read_report(report_)["text"], "in /: /bin/true");
    }
    // Otherwise a second child that wrote nothing would go unnoticed, with the first report read
    // again.
    std::filesystem::remove(report_);
    const scoped_variable elevated("KESTRIX_ELEVATED", "0");
    ASSERT_EQ(run_role("describe"), 0);
    const std::string text = read_report(report_)["text"];
    // The env behind the launcher sets the folder and the variables on the elevated side.
    // KESTRIX_ELEVATED=1 stands last before the program, which is how the started program knows
    // that it is elevated.
    EXPECT_TRUE(text.starts_with("in /: pkexec env --chdir=/ ")) << text;
    EXPECT_TRUE(text.ends_with(" KESTRIX_ELEVATED=1 /bin/true")) << text;
    // The settings of this program go along, its role among them.
    EXPECT_NE(text.find(" KESTRIX_TEST_CHILD_ROLE=describe "), std::string::npos) << text;
}

TEST(process_tools_elevation, query_follows_the_elevation_variable) {
    for (const auto& [value, expected] : {std::pair{"1", true}, std::pair{"0", false}}) {
        const scoped_variable elevated("KESTRIX_ELEVATED", value);
        EXPECT_EQ(query_token_elevation(), expected) << value;
    }
}

// The variable overrides the real answer, so it is taken away for the question and put back
// afterwards for the code and children that read it.
bool is_root() {
    const std::string saved = environment("KESTRIX_ELEVATED");
    unsetenv("KESTRIX_ELEVATED");
    const bool root = platform::is_elevated();
    if (!saved.empty()) setenv("KESTRIX_ELEVATED", saved.c_str(), 1);
    return root;
}

TEST_F(process_tools_test, an_administrator_run_sees_itself_elevated) {
    // Straight as root, and through a launcher ("env" standing for pkexec, which is never run
    // here; "env -i" clears the environment as pkexec does, so the report only comes back when
    // the program's KESTRIX_ settings go along).
    std::vector<std::string> launchers = {"env", "env -i"};
    // An empty launcher leaves the setting as it is, which works here only as root, where no
    // launcher is needed.
    if (is_root()) launchers.push_back("");
    for (const std::string& launcher : launchers) {
        // The length of the launcher text keeps the rounds apart: "env" uses report3.json, "env
        // -i" report6.json and the empty one report0.json.
        const std::string path = directory_.file("report" + std::to_string(launcher.size()) + ".json");
        const scoped_variable report(report_variable, path);
        const scoped_variable elevated("KESTRIX_ELEVATED", "0");
        const scoped_variable launcher_set("KESTRIX_TEST_LAUNCHER", launcher);
        test::write_file(path + ".release", "");
        // Three processes take part: this test, a child that believes it is not elevated, and the
        // elevated reporter started by that child. The child's 0 stands for the success of both.
        ASSERT_EQ(run_role("relaunch", {}, directory_.path()), 0) << launcher;
        const json got = read_report(path);
        EXPECT_EQ(got["elevated"], true) << launcher;
        EXPECT_EQ(got["elevated_variable"], "1") << launcher;
        EXPECT_EQ(got["arguments"], json::array({"relaunched"})) << launcher;
        EXPECT_EQ(got["folder"], std::filesystem::canonical(directory_.path()).string()) << launcher;
    }
}

TEST_F(process_tools_test, a_start_waits_for_the_named_process_up_to_its_timeout) {
    // A held reporter stays until released; the second program reports whether it had gone.
    struct row {
        uint32_t wait_timeout;
        bool released_during_wait;
    };
    // In the first round the held process is released after 200 ms, well within the 10 seconds,
    // and has ended when the second program starts. In the second round nobody releases it, so the
    // start goes ahead after 1 second with the process still there.
    for (const row row : {row{10, true}, row{1, false}}) {
        const std::string held_report = directory_.file("held" + std::to_string(row.wait_timeout) + ".json");
        const std::string path = directory_.file("waiting" + std::to_string(row.wait_timeout) + ".json");
        std::promise<int32_t> held_done;
        const uint32_t held = start_held_reporter(held_report, held_done);
        ASSERT_NE(held, 0u);
        // The release needs its own thread because run_command below blocks this one until the
        // second program has ended.
        std::thread releaser([&] {
            if (!row.released_during_wait) return;
            std::this_thread::sleep_for(200ms);
            test::write_file(held_report + ".release", "");
        });
        // Set only after the held reporter has started, so that the role, report path and waited
        // id reach the second program alone.
        const scoped_variable role(role_variable, "report");
        const scoped_variable report(report_variable, path);
        const scoped_variable waited("KESTRIX_TEST_WAITED_PID", std::to_string(held));
        test::write_file(path + ".release", "");
        run_command_options options;
        options.arguments = {platform::executable_path()};
        options.wait_for_process_id = held;
        options.wait_timeout = row.wait_timeout;
        int32_t status = -1;
        options.on_finished = [&status](int32_t code) { status = code; };
        EXPECT_TRUE(run_command(options));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_report(path)["waited_process_ended"], row.released_during_wait) << row.wait_timeout;
        releaser.join();
        // Needed in the round where the thread released nothing; in the other it writes the same
        // empty file again. Waiting for the promise then makes sure that the callback is done
        // before held_done goes away.
        test::write_file(held_report + ".release", "");
        EXPECT_EQ(held_done.get_future().get(), 0);
    }
}

TEST_F(process_tools_test, a_relaunch_starts_once_the_quitting_process_has_ended) {
    const scoped_variable report(report_variable, report_);
    release();
    // This 0 comes from the process that quit. The copy may not have started yet, so its result is
    // read from the report, which is waited for.
    EXPECT_EQ(run_role("relaunch_after_exit"), 0);
    const json got = read_report(report_);
    EXPECT_EQ(got["waited_process_ended"], true);
    EXPECT_EQ(got["arguments"], json::array());
    // The copy was started by the process that quit, not by this test, so its id is the only way
    // to wait for its end.
    EXPECT_TRUE(platform::wait_for_process_exit(got.value("pid", 0u), 30s));
}

TEST_F(process_tools_test, the_single_instance_lock_is_seen_across_processes) {
    // The child inherits this folder, so both processes look for the lock in the same place, away
    // from that of a real session.
    const scoped_variable runtime("XDG_RUNTIME_DIR", directory_.path());
    const scoped_variable lock("KESTRIX_TEST_LOCK", "{9CDECF8D-8ECB-4DAF-A7DF-B49F82C52CB3}");
    const scoped_variable role(role_variable, "hold_lock");
    const scoped_variable report(report_variable, report_);
    std::promise<int32_t> holder_done;
    ASSERT_TRUE(run_command({platform::executable_path()}, {}, [&](int32_t code) { holder_done.set_value(code); },
                            true, false));
    // Reading the report waits until the child holds the lock; an earlier attempt here could win
    // it and turn the test around.
    ASSERT_EQ(read_report(report_)["held"], true);
    EXPECT_FALSE(acquire_single_instance_mutex("{9CDECF8D-8ECB-4DAF-A7DF-B49F82C52CB3}"));
    release();
    // The lock is free only once its holder has ended, so this wait must come before the next
    // attempt.
    ASSERT_EQ(holder_done.get_future().get(), 0);
    EXPECT_TRUE(acquire_single_instance_mutex("{9CDECF8D-8ECB-4DAF-A7DF-B49F82C52CB3}"));
    // A second take in the holder itself is refused too.
    EXPECT_FALSE(acquire_single_instance_mutex("{9CDECF8D-8ECB-4DAF-A7DF-B49F82C52CB3}"));
    EXPECT_FALSE(acquire_single_instance_mutex(""));
}

TEST_F(process_tools_test, quit_shows_the_taskbar_runs_the_slots_and_ends_with_the_code) {
    const scoped_variable report(report_variable, report_);
    const scoped_variable machine_path("KESTRIX_SIMULATED_MACHINE", directory_.file("machine.json"));
    test::write_file(directory_.file("machine.json"), "{}");
    std::error_code error;
    // Hides the taskbar first, so that finding it visible later is the work of the quit.
    ASSERT_TRUE(platform::set_taskbar_visible(false, error));

    EXPECT_EQ(run_role("quit"), 7);
    EXPECT_EQ(test::read_file(report_ + ".slot"), "ran");
    EXPECT_FALSE(std::filesystem::exists(report_));  // nothing ran after the quit
    EXPECT_EQ(platform::is_taskbar_visible(), true);
    // The simulated machine is kept in a file that both processes use, so its log joins this
    // test's hide with the child's show, once each and in that order.
    EXPECT_EQ(platform::simulated_machine(directory_.file("machine.json")).call_log(),
              (std::vector<std::string>{"hide_taskbar", "show_taskbar"}));
}

TEST_F(process_tools_test, a_posted_quit_reaches_the_message_loop_and_returns) {
    const scoped_variable report(report_variable, report_);
    // 0 rather than 7: the quit code went to the poster and the role returned normally.
    EXPECT_EQ(run_role("post_quit"), 0);
    EXPECT_EQ(test::read_file(report_ + ".slot"), "ran");
    EXPECT_EQ(read_report(report_)["posted"], 7);
}

TEST_F(process_tools_test, finds_a_process_by_its_image_name_and_ends_it) {
    // Longer than the 15 characters that the kernel keeps of a command name.
    const std::string image = directory_.file("viewer_process_test_long_name.exe");
    // The copy runs under a name of its own, so the search cannot find this test program instead.
    std::filesystem::copy_file(platform::executable_path(), image);
    std::promise<int32_t> done;
    const uint32_t started = start_held_reporter(report_, done, image);
    ASSERT_NE(started, 0u);

    // Only the part after the last separator counts, with backslashes accepted and case ignored.
    // The ending counts as well, so the name without ".exe" finds nothing below.
    platform::process_handle found = find_process_by_image_name("C:\\Apps\\VIEWER_Process_Test_Long_Name.EXE");
    ASSERT_TRUE(found);
    EXPECT_EQ(found.id(), started);
    EXPECT_FALSE(find_process_by_image_name("/opt/viewer_process_test_long_name"));

    // Returns an error code, where false means that no error occurred.
    EXPECT_FALSE(found.terminate());
    EXPECT_TRUE(found.wait_for_exit(30s));
    // A program ended by a signal is reported as 128 plus the signal's number, here 137. The
    // status arrives after the process has been collected, so the search that follows can no
    // longer find it.
    EXPECT_EQ(done.get_future().get(), 128 + 9);  // ended by SIGKILL
    EXPECT_FALSE(find_process_by_image_name(image));
}

TEST(process_tools_error_text, gives_the_code_and_the_system_text) {
    EXPECT_EQ(get_error_text(2), "err=2 (0x2) No such file or directory");
    // The hexadecimal form uses capital letters without padding: 110 is 6 * 16 + 14, hence 0x6E.
    EXPECT_EQ(get_error_text(110), "err=110 (0x6E) Connection timed out");
    // The form without an argument reads errno, so nothing that could change it may come between
    // this line and the call.
    errno = 13;
    EXPECT_EQ(get_error_text(), "err=13 (0xD) Permission denied");
}

}  // namespace
}  // namespace kelm::system
