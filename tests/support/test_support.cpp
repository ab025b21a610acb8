/*
 * Makes and deletes a uniquely named folder, and picks out log messages newer than a mark. The
 * mark is an id taken from the log's history at construction. Later calls reread that history:
 * messages() filters by id, texts() by level, and contains() searches the result.
 */
#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kelm/log_manager.h"

namespace kelm::test {

temp_dir::temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

log_capture::log_capture() {
    const auto history = log_manager::instance().get_history();
    first_id_ = history.empty() ? 0 : history.back().id + 1;
    // The last entry need not have the highest id: with 7, 9, 8 the mark becomes 10, not 9.
    for (const auto& message : history) first_id_ = std::max(first_id_, message.id + 1);
}

std::vector<log_message> log_capture::messages() const {
    std::vector<log_message> taken;
    for (auto& message : log_manager::instance().get_history())
        if (message.id >= first_id_) taken.push_back(message);
    return taken;
}

std::vector<std::string> log_capture::texts(int32_t level) const {
    std::vector<std::string> result;
    for (const auto& message : messages())
        if (level < 0 || message.level == level) result.push_back(message.text);
    return result;
}

bool log_capture::contains(const std::string& fragment, int32_t level) const {
    for (const auto& text : texts(level))
        if (text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace kelm::test
