#pragma once
// An environment variable set while the object lives and put back as it was (or removed) when it
// goes, so that the next test of the program finds the environment it started with. Programs
// that a test starts meanwhile inherit it.

#include <cstdlib>
#include <optional>
#include <string>

namespace kelm::test {

class scoped_environment_variable {
public:
    scoped_environment_variable(const char* name, const std::string& value) : name_(name) {
        if (const char* before = std::getenv(name)) before_ = before;
        ::setenv(name, value.c_str(), 1);
    }
    ~scoped_environment_variable() { before_ ? ::setenv(name_, before_->c_str(), 1) : ::unsetenv(name_); }
    scoped_environment_variable(const scoped_environment_variable&) = delete;
    scoped_environment_variable& operator=(const scoped_environment_variable&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

}  // namespace kelm::test
