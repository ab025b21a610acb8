/*
 * Drives one log manager through its interface and checks which messages it keeps, how it formats
 * them, what it publishes and what stopping does. Messages go in through a helper and come back
 * from the history, the log file or a recording publisher. The manager has a thread of its own, so
 * shared records are locked, and the file is read only after a stop. A new manager logs opening
 * lines itself, which the counts have to allow for.
 */
#include "kelm/log_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "kelm/platform/clock.h"
#include "kelm/platform/host.h"
#include "kelm/string_utils.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

class recording_publisher : public log_publisher {
public:
    // Held by a shared pointer, because the publisher is moved into the manager while the test
    // still needs to read what it saw. The mutex is needed as the log thread may call the
    // publisher while the test is reading.
    struct record {
        std::mutex mutex;
        std::vector<std::string> published;
        int starts = 0;
        int stops = 0;
    };
    explicit recording_publisher(std::shared_ptr<record> seen) : seen_(std::move(seen)) {}
    void start() override {
        std::lock_guard lock(seen_->mutex);
        ++seen_->starts;
    }
    void stop() override {
        std::lock_guard lock(seen_->mutex);
        ++seen_->stops;
    }
    void publish(const log_message& message) override {
        std::lock_guard lock(seen_->mutex);
        seen_->published.push_back(message.text);
    }

private:
    std::shared_ptr<record> seen_;
};

class log_manager_test : public testing::Test {
protected:
    log_manager_test() {
        log_manager::instance();  // the process log keeps its own folder
        log_manager::set_log_folder(folder_.path());
        // A name of its own: the process log follows the folder change and writes "log_…" files.
        log_ = std::make_unique<log_manager>("unit.txt", 500, 5);
    }

    std::vector<log_message> history_of(int32_t level) const {
        std::vector<log_message> found;
        for (auto& message : log_->get_history())
            if (message.level == level) found.push_back(message);
        return found;
    }

    // The default server name marks a message as coming from another machine. An empty one stands
    // for a local message, which gets the host's name and is published.
    void add(const std::string& text, int32_t level, const std::string& module = {},
             const std::string& server = "node-7") {
        log_->add_message(text, level, module, timing::date_time::now(), server);
    }

    test::temp_dir folder_;
    std::unique_ptr<log_manager> log_;
};

TEST_F(log_manager_test, drops_debug_verbose_and_unknown_levels_without_using_an_id) {
    // The opening lines are already in the history, so only the difference counts.
    const size_t before = log_->get_history().size();
    add("d", log_level_debug);
    add("v", log_level_verbose);
    add("seven", 7);
    add("negative", -1);
    EXPECT_EQ(log_->get_history().size(), before);
    add("kept", log_level_android);
    const auto history = log_->get_history();
    ASSERT_EQ(history.size(), before + 1);
    // The dropped messages would have left a gap here if they had used up ids.
    EXPECT_EQ(history.back().id, history[history.size() - 2].id + 1);
}

TEST_F(log_manager_test, keeps_at_most_the_cap_per_level_dropping_the_oldest_of_that_level) {
    add("warning", log_level_warning);
    // With two opening lines at this level there are 503 messages for 500 places, so three go:
    // both opening lines and "info 0". The warning is older than all of the loop's messages but
    // stays, as each level has its own cap.
    for (int i = 0; i < 501; ++i) add("info " + std::to_string(i), log_level_info);

    const auto infos = history_of(log_level_info);
    ASSERT_EQ(infos.size(), 500u);
    EXPECT_EQ(infos.back().text, "info 500");
    EXPECT_EQ(infos.front().text, "info 1");  // the opening lines and "info 0" went first
    EXPECT_EQ(history_of(log_level_warning).size(), 1u);
}

TEST_F(log_manager_test, stores_modules_below_global_and_lists_every_prefix) {
    add("a", log_level_info, "network.tcp_client");
    add("b", log_level_info, "global.thread");
    add("c", log_level_info, "gl");
    const auto history = log_->get_history();
    // "global." is put in front unless the name already starts there, as "global.thread" does.
    EXPECT_EQ(history[history.size() - 3].module, "global.network.tcp_client");
    EXPECT_EQ(history[history.size() - 2].module, "global.thread");
    EXPECT_EQ(history[history.size() - 1].module, "global.gl");
    // "global.network" was never logged to, but is listed as the parent of a module that was. The
    // list is sorted and has no duplicates.
    EXPECT_EQ(log_->get_modules(), (std::vector<std::string>{"global", "global.gl", "global.network",
                                                             "global.network.tcp_client", "global.thread"}));
}

TEST_F(log_manager_test, formats_the_line_of_a_message) {
    log_message message;
    // The 999 milliseconds do not appear in the line and do not round the second up.
    message.time = timing::date_time(2026, 12, 15, 2, 5, 40, 16, 999);
    message.module = "global.thread";
    message.level = log_level_error;
    message.text = "text";
    message.server_name = "node-7";
    EXPECT_EQ(log_->format_line(message), "2026/12/15 - 05:40:16 - node-7 - [global.thread] - ERROR : text");
    // Without a server name its separator goes as well, so no empty field is left.
    message.server_name.clear();
    message.module = "global";
    EXPECT_EQ(log_->format_line(message), "2026/12/15 - 05:40:16 - [global] - ERROR : text");
}

TEST_F(log_manager_test, publishes_local_messages_only) {
    auto seen = std::make_shared<recording_publisher::record>();
    log_->set_publisher(std::make_unique<recording_publisher>(seen));
    add("from a peer", log_level_info, {}, "node-7");
    add("local", log_level_info, {}, "");

    const std::string host = platform::host_name();
    EXPECT_EQ(log_->get_history().back().server_name, string_utils::to_lower(host.empty() ? "localhost" : host));
    {
        // The lock is kept in a block of its own, because `starts` below takes the same mutex,
        // which cannot be locked twice by one thread.
        std::lock_guard lock(seen->mutex);
        EXPECT_EQ(seen->published, std::vector<std::string>{"local"});
    }
    // Started by the log thread (or here, when the thread came first), once the thread runs.
    const auto starts = [&seen] {
        std::lock_guard lock(seen->mutex);
        return seen->starts;
    };
    for (int i = 0; i < 500 && starts() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    log_->stop();
    // Locked only after the stop, since stopping calls the publisher, which needs this mutex;
    // holding it earlier would block for good.
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->starts, 1);
    EXPECT_EQ(seen->stops, 1);
}

TEST_F(log_manager_test, stop_is_idempotent_and_later_messages_go_nowhere) {
    add("before", log_level_warning);
    log_->stop();
    log_->stop();
    const std::string file = log_->get_log_file_path();
    // Measured after the stop, when all earlier lines are written, so any growth could come only
    // from the late message.
    const size_t size = test::read_file(file).size();
    add("after", log_level_warning);
    EXPECT_EQ(log_->get_history().back().text, "before");
    EXPECT_NE(test::read_file(file).find("WARNING : before\n"), std::string::npos);
    EXPECT_EQ(test::read_file(file).size(), size);
}

TEST_F(log_manager_test, many_threads_add_and_each_line_lands_once_in_adding_order_per_thread) {
    constexpr int threads = 8;
    constexpr int per_thread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < per_thread; ++i)
                add("t" + std::to_string(t) + " m" + std::to_string(i), log_level_info);
        });
    // All threads must be done before the stop, because messages added after it are dropped.
    for (auto& worker : workers) worker.join();
    log_->stop();

    // The file is read and not the history, which keeps only 500 messages of a level, while 1600
    // are added here.
    const std::string content = test::read_file(log_->get_log_file_path());
    for (int t = 0; t < threads; ++t) {
        size_t previous = 0;
        for (int i = 0; i < per_thread; ++i) {
            // The line break at the end keeps "m1" from matching "m10" or "m100".
            const std::string line = "INFO : t" + std::to_string(t) + " m" + std::to_string(i) + "\n";
            const size_t at = content.find(line);
            ASSERT_NE(at, std::string::npos) << line;
            EXPECT_EQ(content.find(line, at + 1), std::string::npos) << line;
            // Lines of different threads may mix freely, so positions are compared within one
            // thread only.
            EXPECT_GE(at, previous);
            previous = at;
        }
    }
}

}  // namespace
}  // namespace kelm
