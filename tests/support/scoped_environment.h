#pragma once
// An environment variable set while the object lives and removed when it goes. Programs that a
// test starts meanwhile inherit it.

#include <cstdlib>
#include <string>

namespace kelm::test {

class scoped_environment_variable {
public:
    scoped_environment_variable(const char* name, const std::string& value) : name_(name) {
        ::setenv(name, value.c_str(), 1);
    }
    ~scoped_environment_variable() { ::unsetenv(name_); }
    scoped_environment_variable(const scoped_environment_variable&) = delete;
    scoped_environment_variable& operator=(const scoped_environment_variable&) = delete;

private:
    const char* name_;
};

}  // namespace kelm::test
