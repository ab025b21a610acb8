#pragma once
// What the code under test writes to the standard error stream while this object lives (the
// display enumeration reports its failures there, not to the log).

#include <iostream>
#include <sstream>
#include <string>

namespace kelm::test {

class stderr_capture {
public:
    stderr_capture() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~stderr_capture() { std::cerr.rdbuf(old_); }
    stderr_capture(const stderr_capture&) = delete;
    stderr_capture& operator=(const stderr_capture&) = delete;

    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

}  // namespace kelm::test
