#include "kelm/log_manager.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "kelm/platform/host.h"
#include "kelm/string_utils.h"

namespace kelm {
namespace {

std::mutex instance_mutex;
std::atomic<log_manager*> process_log{nullptr};
std::atomic<bool> process_log_destroyed{false};

struct process_log_owner {
    std::unique_ptr<log_manager> log;
    ~process_log_owner() {
        process_log_destroyed.store(true);
        process_log.store(nullptr);
    }
};
process_log_owner owner;

std::string local_computer_name() {
    const std::string name = platform::host_name();
    return string_utils::to_lower(name.empty() ? "localhost" : name);
}

}  // namespace

std::string log_level_to_string(int32_t level) {
    static const char* const names[log_level_all] = {"INFO", "WARNING", "ERROR", "DEBUG", "ANDROID", "VERBOSE"};
    if (level < 0 || level >= log_level_all) return {};
    return names[level];
}

log_manager& log_manager::instance() {
    if (log_manager* log = process_log.load()) return *log;
    std::lock_guard lock(instance_mutex);
    if (!owner.log) {
        owner.log = std::make_unique<log_manager>("log.txt", 500, 1000);
        process_log.store(owner.log.get());
    }
    return *owner.log;
}

void log_manager::add_to_process_log(const std::string& text, int32_t level, const std::string& module) {
    // DEBUG is always dropped: no reason to make the process log for it.
    if (process_log_destroyed.load() || level == log_level_debug) return;
    instance().add_message(text, level, module, timing::date_time::now(), {});
}

log_manager::log_manager(const std::string& file_name, int32_t max_num_messages_per_log_level,
                         int32_t flush_period_ms)
    : threading::thread("log_file: " + file_name),
      max_num_messages_per_log_level_(max_num_messages_per_log_level),
      flush_period_ms_(flush_period_ms),
      file_name_(file_name),
      computer_name_(local_computer_name()) {
    quit_connection_ = quit_signal().connect([this] { stop(); });
    modules_.push_back(default_module_);
    enabled_levels_.set_bit_value(log_level_verbose, false);
    {
        std::lock_guard state(state_mutex_);
        open_log_file();
    }
    // Finished goes false before the thread exists, so a stop() that comes before the thread
    // has begun still waits for its last flush.
    set_finished(false);
    if (!start(nullptr)) set_finished(true);
}

log_manager::~log_manager() {
    stop();
    // The body may still be in its last flush when stop() saw it unstarted: wait for its end
    // before the members it uses go away.
    join();
    quit_connection_.reset();
    std::lock_guard lock(publisher_mutex_);
    publisher_.reset();
}

void log_manager::set_publisher(std::unique_ptr<log_publisher> publisher) {
    std::lock_guard lock(publisher_mutex_);
    publisher_ = std::move(publisher);
    // The log thread starts the publisher when it begins; one handed over later starts now.
    if (publisher_ && publisher_running_) publisher_->start();
}

std::string log_manager::full_module_name(const std::string& module) const {
    if (module.empty()) return default_module_;
    if (module.size() >= default_module_.size() && module.compare(0, default_module_.size(), default_module_) == 0)
        return module;
    return default_module_ + "." + module;
}

void log_manager::add_message(const std::string& text, int32_t level, const std::string& module,
                              const timing::date_time& time, const std::string& server_name) {
    if (level == log_level_debug || stop_requested_.load() || static_cast<uint32_t>(level) > static_cast<uint32_t>(log_level_verbose))
        return;
    if (level == log_level_verbose && !enabled_levels_.get_bit_value(log_level_verbose)) return;

    log_message message;
    message.id = next_id_.fetch_add(1);
    message.time = time;
    message.level = level;
    message.module = full_module_name(module);
    message.text = text;
    const bool is_local = server_name.empty();
    message.server_name = is_local ? computer_name_ : server_name;

    {
        std::lock_guard lock(queue_mutex_);
        file_queue_.push_back(message);
        messages_.push_back(message);
    }
    if (is_local) publish(message);
    {
        std::lock_guard lock(queue_mutex_);
        note_module(message.module);
        trim_history(level);
        const auto cap = static_cast<size_t>(log_level_all) * static_cast<size_t>(max_num_messages_per_log_level_);
        assert_handler(messages_.size() <= cap, "messages_.size() <= log_level_all * max_num_messages_per_log_level_",
                       KELM_FILE_TEXT, __LINE__, nullptr);
    }
}

void log_manager::publish(const log_message& message) {
    std::shared_ptr<log_publisher> publisher;
    {
        std::lock_guard lock(publisher_mutex_);
        publisher = publisher_;
    }
    if (publisher) publisher->publish(message);
}

void log_manager::note_module(const std::string& module) {
    if (std::find(modules_.begin(), modules_.end(), module) != modules_.end()) return;
    modules_.push_back(module);
    std::string prefix = module;
    for (size_t dot = prefix.rfind('.'); dot != std::string::npos; dot = prefix.rfind('.')) {
        prefix.resize(dot);
        if (std::find(modules_.begin(), modules_.end(), prefix) != modules_.end()) break;
        modules_.push_back(prefix);
    }
    std::sort(modules_.begin(), modules_.end());
}

void log_manager::trim_history(int32_t level) {
    // The count is never decremented: from then on each new message of the level drops an old one.
    if (++level_counts_[level] <= static_cast<uint32_t>(max_num_messages_per_log_level_)) return;
    const auto oldest = std::find_if(messages_.begin(), messages_.end(),
                                     [level](const log_message& message) { return message.level == level; });
    if (oldest != messages_.end()) messages_.erase(oldest);
}

std::string log_manager::format_line(const log_message& message) const {
    std::string line = message.time.to_date_string() + " - " + message.time.to_time_string() + " - ";
    if (!message.server_name.empty()) line += message.server_name + " - ";
    line += "[" + message.module + "] - " + log_level_to_string(message.level) + " : " + message.text;
    return line;
}

void log_manager::stop() {
    bool before_the_thread = false;
    {
        std::lock_guard state(state_mutex_);
        running_flag_.store(false);
        stop_requested_.store(true);
        // Stopped before its thread began (a short command-line run): the last flush is made
        // here rather than waiting for the thread to be scheduled, which finds nothing to do.
        before_the_thread = !thread_began_ && !finished_.load();
        thread_began_ = true;
    }
    if (before_the_thread) {
        flush_queue();
        delete_expired_log_files();
        set_finished(true);
        return;
    }
    {
        std::lock_guard lock(sleep_mutex_);
        wake_up_.notify_all();
    }
    // Woken by the body's end rather than polling for it: a command-line run waits here once.
    std::unique_lock lock(finished_mutex_);
    finished_changed_.wait(lock, [this] { return finished_.load(); });
}

void log_manager::set_finished(bool finished) {
    {
        std::lock_guard lock(finished_mutex_);
        finished_.store(finished);
    }
    finished_changed_.notify_all();
}

std::vector<log_message> log_manager::get_history() const {
    std::lock_guard lock(queue_mutex_);
    return {messages_.begin(), messages_.end()};
}

std::vector<std::string> log_manager::get_modules() const {
    std::lock_guard lock(queue_mutex_);
    return modules_;
}

void log_manager::on_thread_start() {
    std::lock_guard state(state_mutex_);
    stopped_before_thread_ = thread_began_;
    thread_began_ = true;
    // stop() may also come after this and before the body's first step; then the thread only
    // flushes once and ends.
    if (!stop_requested_.load()) running_flag_.store(true);
}

void log_manager::flush_queue() {
    std::list<log_message> batch;
    {
        std::lock_guard lock(queue_mutex_);
        batch.swap(file_queue_);
    }
    std::lock_guard state(state_mutex_);
    if (!batch.empty()) write_messages(batch);
}

void log_manager::run(void*) {
    if (stopped_before_thread_) return;  // stop() made the last flush itself
    {
        // A run stopped before the body's first step only flushes: a publisher started now
        // would be stopped again at once.
        std::lock_guard lock(publisher_mutex_);
        publisher_running_ = running_flag_.load();
        if (publisher_ && publisher_running_) publisher_->start();
    }

    while (true) {
        flush_queue();
        delete_expired_log_files();
        if (!running_flag_.load()) break;
        // Sleeps the flush period; stop() wakes it so that exit does not wait a whole period.
        std::unique_lock lock(sleep_mutex_);
        wake_up_.wait_for(lock, std::chrono::milliseconds(flush_period_ms_), [this] { return !running_flag_.load(); });
    }
    flush_queue();
    delete_expired_log_files();

    std::lock_guard state(state_mutex_);
    if (stop_mesh_on_exit_.load()) {
        std::lock_guard lock(publisher_mutex_);
        if (publisher_ && publisher_running_) publisher_->stop();
        publisher_running_ = false;
    }
    set_finished(true);
}

}  // namespace kelm
