#pragma once
// A stand-in for the desktop's file chooser (zenity): a script put first on PATH while the
// object lives, which appends its arguments to a file and prints the answer it was told, as the
// real one prints the chosen path. Programs started meanwhile find it instead of the real one.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace kelm::test {

class file_chooser_stand_in {
public:
    // The script goes into folder/bin, its argument record into folder/args.
    explicit file_chooser_stand_in(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(folder_ / "bin");
        const std::filesystem::path chooser = folder_ / "bin" / "zenity";
        write_file(chooser.string(),
                   "#!/bin/sh\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$CHOOSER_ARGS\"; done\n"
                   "cd /\n"
                   "printf '%s\\n' \"$CHOOSER_ANSWER\"\n"
                   "exit \"$CHOOSER_CODE\"\n");
        std::filesystem::permissions(chooser, std::filesystem::perms::owner_all);
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", ((folder_ / "bin").string() + ":" + saved_path_).c_str(), 1);
        ::setenv("CHOOSER_ARGS", (folder_ / "args").string().c_str(), 1);
        answer("", 1);
    }
    ~file_chooser_stand_in() {
        ::setenv("PATH", saved_path_.c_str(), 1);
        ::unsetenv("CHOOSER_ARGS");
        ::unsetenv("CHOOSER_ANSWER");
        ::unsetenv("CHOOSER_CODE");
    }
    file_chooser_stand_in(const file_chooser_stand_in&) = delete;
    file_chooser_stand_in& operator=(const file_chooser_stand_in&) = delete;

    // What the next choosers print and their exit code (0 chosen, 1 cancelled).
    void answer(const std::string& path, int code = 0) {
        ::setenv("CHOOSER_ANSWER", path.c_str(), 1);
        ::setenv("CHOOSER_CODE", std::to_string(code).c_str(), 1);
    }
    // Every argument received so far, one a line.
    std::string arguments() const { return read_file((folder_ / "args").string()); }

private:
    std::filesystem::path folder_;
    std::string saved_path_;
};

}  // namespace kelm::test
