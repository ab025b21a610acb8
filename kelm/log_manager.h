#pragma once
// The process-wide log: levels, modules, a bounded history per level, the log thread that
// writes the dated log files, and the hand-over of local messages to a publisher.
// File naming, rotation and expiry live in log_files.cpp.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kelm/bit_field.h"
#include "kelm/log.h"
#include "kelm/log_message.h"
#include "kelm/log_publisher.h"
#include "kelm/signal.h"
#include "kelm/threading/thread.h"
#include "kelm/timing/date_time.h"

namespace kelm {

std::string log_level_to_string(int32_t level);

class log_manager : public threading::thread {
public:
    // Made on first use with "log.txt", 500 messages per level and a 1000 ms flush period.
    static log_manager& instance();

    // A local message stamped now, for the log statements. Dropped once the process log has
    // been destroyed at exit.
    static void add_to_process_log(const std::string& text, int32_t level, const std::string& module);

    log_manager(const std::string& file_name, int32_t max_num_messages_per_log_level, int32_t flush_period_ms);
    ~log_manager() override;

    // Safe from every thread; never blocks on the disk. An empty module is "global"; an empty
    // server name makes the message local (stamped with this computer's name and published).
    void add_message(const std::string& text, int32_t level, const std::string& module,
                     const timing::date_time& time, const std::string& server_name);

    // Last flush, then ends the log thread; later messages are dropped. Idempotent.
    void stop();

    std::string format_line(const log_message& message) const;

    // Takes the network that streams local messages to the other nodes.
    void set_publisher(std::unique_ptr<log_publisher> publisher);

    // Log files (log_files.cpp).
    static void set_log_folder(const std::string& folder);
    static std::string get_log_folder();
    std::string get_log_file_path() const;
    std::string get_temp_file_path() const;
    bool is_log_file_ok() const { return log_file_ok_.load(); }

    // Copies of the history (oldest first) and of the module list.
    std::vector<log_message> get_history() const;
    std::vector<std::string> get_modules() const;

    // The stop-mesh-on-exit flag; quit_process stores its post flag here.
    void set_stop_mesh_on_exit(bool stop) { stop_mesh_on_exit_.store(stop); }

protected:
    void on_thread_start() override;
    void run(void* argument) override;

private:
    void flush_queue();
    void open_log_file();
    void write_messages(const std::list<log_message>& batch);
    void append_temp_file();
    void check_log_file_size();
    void set_retention_days(int64_t days);
    void delete_expired_log_files();
    void collect_expired_log_files();
    void note_module(const std::string& module);
    void trim_history(int32_t level);
    std::string full_module_name(const std::string& module) const;
    void publish(const log_message& message);
    void set_finished(bool finished);

    int32_t max_num_messages_per_log_level_;
    int32_t flush_period_ms_;
    std::list<log_message> messages_;
    std::list<log_message> file_queue_;
    std::vector<std::string> expired_files_;
    uint32_t level_counts_[log_level_all] = {};
    std::string default_module_ = "global";
    std::vector<std::string> modules_;
    std::string temp_file_path_;
    std::string file_name_;
    std::string file_name_suffix_;
    timing::date_time opening_time_;
    timing::date_time expiry_time_;
    std::atomic<int64_t> next_id_{0};
    mutable std::recursive_mutex state_mutex_;
    mutable std::recursive_mutex queue_mutex_;
    std::atomic<bool> stop_mesh_on_exit_{true};
    std::atomic<bool> running_flag_{false};
    std::atomic<bool> finished_{true};
    bool thread_began_ = false;           // under the state mutex: the thread, or stop() first
    bool stopped_before_thread_ = false;  // the thread's own: stop() came before it began
    std::mutex finished_mutex_;
    std::condition_variable finished_changed_;
    std::atomic<bool> stop_requested_{false};
    bit_field<uint32_t> enabled_levels_{63};
    // Recursive: a publisher that logs while it starts or stops comes back to publish().
    std::recursive_mutex publisher_mutex_;
    std::shared_ptr<log_publisher> publisher_;
    bool publisher_running_ = false;  // guarded by publisher_mutex_
    std::unique_ptr<signal_token_base> quit_connection_;
    std::atomic<bool> log_file_ok_{true};
    std::string computer_name_;
    std::mutex sleep_mutex_;
    std::condition_variable wake_up_;
    uint64_t last_size_check_ms_ = 0;
    uint64_t last_expiry_scan_ms_ = 0;
};

}  // namespace kelm
