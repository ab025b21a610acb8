#pragma once
// The result object: an integer code (0 is success for the plain type) and a message.

#include <cstdint>
#include <string>

namespace kelm {

class status_t {
public:
    status_t() = default;
    status_t(int32_t code, std::string message) : code_(code), message_(std::move(message)) {}
    status_t(const status_t&) = default;
    status_t& operator=(const status_t&) = default;
    virtual ~status_t() = default;

    // Derived results may widen what counts as success (an HTTP response takes 200 to 399).
    virtual bool is_success() const { return code_ == 0; }

    int32_t get_code() const { return code_; }
    void set_code(int32_t code) { code_ = code; }
    const std::string& get_message() const { return message_; }
    void set_message(std::string message) { message_ = std::move(message); }
    bool is_ok() const { return is_success(); }

private:
    int32_t code_ = 0;
    std::string message_;
};

}  // namespace kelm
