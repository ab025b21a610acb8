/*
 * Writes JSON-convertible objects as text and reads single members without letting a bad value
 * throw to the caller. The typed getters all go through read_member, which returns a default value
 * on failure, so a caller cannot tell a missing member from one that holds the default.
 */
#include "kelm/jsonable.h"

#include <limits>
#include <type_traits>

#include "kelm/log.h"
#include "kelm/product_version_info.h"
#include "kelm/timing/date_time.h"

namespace kelm {
namespace {

// Whether a JSON float converts to the integer type: outside its range the conversion is undefined.
template <typename type>
bool fits_integer(const nlohmann::json& value) {
    static_assert(sizeof(type) <= 4, "the bounds below are exact doubles only up to 32 bits");
    if (!value.is_number_float()) return true;
    const double number = value.get<double>();
    // The conversion cuts off the fraction, so the bounds lie one beyond the range and are
    // themselves excluded: for uint16_t, 65535.7 passes and gives 65535, -0.5 gives 0, and 65536.0
    // fails. NaN fails both comparisons.
    return number > static_cast<double>(std::numeric_limits<type>::min()) - 1.0 &&
           number < static_cast<double>(std::numeric_limits<type>::max()) + 1.0;
}

template <typename type>
type read_member(const std::string& key, const nlohmann::json& object) {
    try {
        // Only a missing member is silent: a value that is no object cannot be read at all.
        if (object.is_object() && !object.contains(key)) return type{};
        // Throws when object is not a JSON object, which the handler below reports. A null member
        // counts as present, so reading it as a number or text is reported too.
        const nlohmann::json& value = object.at(key);
        // Decided at compile time, because fits_integer does not compile for types such as
        // std::string.
        if constexpr (std::is_integral_v<type>) {
            if (!fits_integer<type>(value)) {
                KELM_ASSERT(false, "Value for key '" + key + "' is out of range");
                return type{};
            }
        }
        return value.get<type>();
    } catch (const std::exception& error) {
        const std::string message =
            "Exception caught while getting value for key '" + key + "' " + error.what();
        KELM_ASSERT(false, message);
        return type{};
    }
}

}  // namespace

std::string jsonable::to_json_string() const {
    nlohmann::json value;
    // A type that does not override to_json leaves the value null, and the text is then "null".
    to_json(value);
    return value.dump();
}

uint16_t jsonable::get_value_u16(const std::string& key, const nlohmann::json& object) {
    return read_member<uint16_t>(key, object);
}

int32_t jsonable::get_value_i32(const std::string& key, const nlohmann::json& object) {
    return read_member<int32_t>(key, object);
}

std::string jsonable::get_value_text(const std::string& key, const nlohmann::json& object) {
    return read_member<std::string>(key, object);
}

// The header only declares this type and version_number; returning them by value needs the full
// definitions included above.
timing::date_time jsonable::get_value_date_time(const std::string& key, const nlohmann::json& object) {
    return read_member<timing::date_time>(key, object);
}

version_number jsonable::get_value_version_number(const std::string& key, const nlohmann::json& object) {
    return read_member<version_number>(key, object);
}

}  // namespace kelm
