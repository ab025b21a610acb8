#pragma once
// Base of the JSON-convertible types, and the tolerant member getters they read with.

#include <cstdint>
#include <string>

#include "kelm/platform/json.h"

namespace kelm {

namespace timing {
struct date_time;
}
struct version_number;

class jsonable {
public:
    virtual ~jsonable() = default;
    virtual void from_json(const nlohmann::json& /*value*/) {}
    virtual void to_json(nlohmann::json& /*value*/) const {}

    // Compact dump of to_json: no indentation, non-ASCII bytes as they are.
    std::string to_json_string() const;

    // The member under key converted to the type. A missing key gives the type's default
    // silently; any other failure gives the default and one assertion line naming the key.
    static uint16_t get_value_u16(const std::string& key, const nlohmann::json& object);
    static int32_t get_value_i32(const std::string& key, const nlohmann::json& object);
    static std::string get_value_text(const std::string& key, const nlohmann::json& object);
    static timing::date_time get_value_date_time(const std::string& key, const nlohmann::json& object);
    static version_number get_value_version_number(const std::string& key, const nlohmann::json& object);
};

// Lets the JSON library read any jsonable with its ordinary get operations.
template <typename type>
    requires std::is_base_of_v<jsonable, type>
void from_json(const nlohmann::json& value, type& object) {
    object.from_json(value);
}

}  // namespace kelm
