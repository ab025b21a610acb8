#pragma once
// The desktop's file chooser for opening or saving one file: a program of its own (zenity, found
// on PATH) that prints the chosen path. Blocks the calling thread until the user answers.

#include <string>
#include <vector>

namespace kelm::platform {

struct file_chooser_filter {
    std::string description;            // "EDID files"
    std::vector<std::string> patterns;  // "*.bin", "*.hex"
};

struct file_chooser_request {
    bool save = false;           // a new name is accepted; an existing file is confirmed first
    std::string initial_folder;  // empty: the chooser's own choice
    std::vector<file_chooser_filter> filters;  // the first is preselected
};

struct file_chooser_answer {
    std::string path;         // the chosen path; empty when cancelled or there is no chooser
    bool has_chooser = true;  // false: no chooser program could be started
};

file_chooser_answer run_file_chooser(const file_chooser_request& request);

// Whether the chooser program is there to start (found on PATH now); no chooser is run.
bool has_file_chooser();

}  // namespace kelm::platform
