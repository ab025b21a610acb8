#pragma once
// One unsigned value whose bits are flags.

#include <type_traits>

#include "kelm/log.h"

namespace kelm {

template <typename type>
class bit_field {
    static_assert(std::is_unsigned_v<type>, "bit_field holds an unsigned value");

public:
    explicit bit_field(type value = 0) : value_(value) {}

    bool get_bit_value(int bit) const {
        if (!check_bit(bit, "bit_field::get_bit_value : invalid bit index")) return false;
        return ((value_ >> bit) & 1u) != 0;
    }

    void set_bit_value(int bit, bool on) {
        if (!check_bit(bit, "bit_field::set_bit_value : invalid bit index")) return;
        const type mask = static_cast<type>(type{1} << bit);
        value_ = on ? static_cast<type>(value_ | mask) : static_cast<type>(value_ & ~mask);
    }

    type get_value() const { return value_; }
    void set_value(type value) { value_ = value; }

private:
    // A negative index fails the same check instead of shifting by a negative count.
    static bool check_bit(int bit, const char* message) {
        return assert_handler(bit >= 0 && bit < (int)sizeof(type) * 8, "bit < (int)sizeof( type ) * 8",
                              KELM_FILE_TEXT, __LINE__, message);
    }

    type value_;
};

}  // namespace kelm
