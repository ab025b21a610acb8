#pragma once
// The simulated machine: one JSON document that stands for the parts of a Windows desktop that
// Linux does not have (taskbar, displays, NVIDIA boards...). Each facility keeps its own section
// of the document; this file only loads, changes and saves it. Every change is made under a
// file lock (an elevated copy of the program is another process), replaces the file atomically
// and is appended to the document's call log (member "call_log"), which tests read as the
// record of what was done.

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kelm::platform {

class simulated_machine {
public:
    // The machine named by KESTRIX_SIMULATED_MACHINE; none when the variable is unset or empty.
    static std::optional<simulated_machine> from_environment();

    explicit simulated_machine(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // The whole document. A file that does not exist yet, or is empty, reads as an empty object;
    // one that is not a JSON object is an error (bad_message) and is never overwritten.
    std::error_code read(nlohmann::json& document) const;

    // Under the lock: reads the document, lets `change` edit it, appends `action` to the call log
    // and writes it back. Nothing is written when the document cannot be read.
    std::error_code modify(const std::string& action, const std::function<void(nlohmann::json&)>& change);
    // The same for a change whose record depends on what it found (a call and its result):
    // `change` edits the document and returns the action to append.
    std::error_code modify(const std::function<std::string(nlohmann::json&)>& change);

    // The actions recorded so far, oldest first.
    std::vector<std::string> call_log() const;

private:
    std::string path_;
};

}  // namespace kelm::platform
