#include "kelm/jsonable.h"

#include <limits>
#include <type_traits>

#include "kelm/log.h"
#include "kelm/product_version_info.h"
#include "kelm/timing/date_time.h"

namespace kelm {
namespace {

// A number with a fraction converts to an integer by truncation, which is undefined behaviour
// when the result is outside the integer's range: such a number cannot be read.
template <typename type>
bool is_outside_range(const nlohmann::json& value) {
    if constexpr (std::is_integral_v<type>) {
        if (!value.is_number_float()) return false;
        const double number = value.get<double>();
        return !(number > static_cast<double>(std::numeric_limits<type>::lowest()) - 1.0 &&
                 number < static_cast<double>(std::numeric_limits<type>::max()) + 1.0);
    }
    return false;
}

template <typename type>
type read_member(const std::string& key, const nlohmann::json& object) {
    try {
        // Only a missing member is silent: a value that is no object cannot be read at all.
        if (object.is_object() && !object.contains(key)) return type{};
        const nlohmann::json& member = object.at(key);
        if (is_outside_range<type>(member)) {
            KELM_ASSERT(false, "Number out of range for key '" + key + "' " + member.dump());
            return type{};
        }
        return member.get<type>();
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

timing::date_time jsonable::get_value_date_time(const std::string& key, const nlohmann::json& object) {
    return read_member<timing::date_time>(key, object);
}

version_number jsonable::get_value_version_number(const std::string& key, const nlohmann::json& object) {
    return read_member<version_number>(key, object);
}

}  // namespace kelm
