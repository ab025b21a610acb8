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

    // The whole document; an empty file reads as an empty object. A missing file, a folder or
    // a file that is not a JSON object (bad_message) is an error, and the document is then an
    // empty object: a machine without displays or GPUs.
    std::error_code read(nlohmann::json& document) const;
    // Whether the file can serve as the machine: the error read would give.
    std::error_code check() const;

    // Under the lock: reads the document, lets `change` edit it, appends `action` to the call log
    // and writes it back. Nothing is written, and nothing made, when the document cannot be read:
    // a mistyped path never becomes a new machine.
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
