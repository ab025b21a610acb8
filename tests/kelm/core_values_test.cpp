/*
 * Checks the small value types the rest of the program builds on: status results, JSON members,
 * bit fields and the configuration singleton. Bad input to these types does not throw to the
 * caller; it yields zero, false or an empty string and logs an assertion. The tests therefore look
 * at two things, the value returned and the messages a log_capture collected while it was in
 * scope. Quiet cases are checked as well, since a missing key or a switched-off feature must log
 * nothing.
 */
#include <thread>

#include <gtest/gtest.h>

#include "kelm/bit_field.h"
#include "kelm/config_singleton.h"
#include "kelm/jsonable.h"
#include "kelm/log.h"
#include "kelm/status.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

// A result that counts 200 to 399 as success, as the HTTP response does.
class http_like_result : public status_t {
public:
    using status_t::status_t;
    // Both ends count as success. Code 0, which the base class takes for success, is a failure
    // here.
    bool is_success() const override { return get_code() >= 200 && get_code() <= 399; }
};

TEST(status_t, success_follows_the_virtual_test) {
    EXPECT_TRUE(status_t().is_ok());
    EXPECT_EQ(status_t().get_message(), "");

    status_t failed(-1, "no route");
    EXPECT_FALSE(failed.is_ok());
    EXPECT_EQ(failed.get_message(), "no route");
    // Success is worked out from the current code, so changing the code alone turns the result
    // around.
    failed.set_code(0);
    EXPECT_TRUE(failed.is_ok());

    // Binding to a base reference keeps the temporary alive until the end of the test and makes
    // is_ok go through the base class. It must still reach the overridden is_success, or 302 would
    // count as a failure.
    const status_t& not_found = http_like_result(404, "Not Found");
    const status_t& moved = http_like_result(302, "Found");
    EXPECT_FALSE(not_found.is_ok());
    EXPECT_TRUE(moved.is_ok());
    EXPECT_FALSE(http_like_result(0, "").is_ok());
}

struct port_record : jsonable {
    uint16_t port = 0;
    std::string name;
    void from_json(const nlohmann::json& value) override {
        port = get_value_u16("port", value);
        name = get_value_text("name", value);
    }
    void to_json(nlohmann::json& value) const override {
        value["port"] = port;
        value["name"] = name;
    }
};

TEST(jsonable, members_are_read_and_written) {
    const auto json = nlohmann::json::parse(R"({"port": 43434, "name": "n\u00e9", "count": -5})");
    EXPECT_EQ(jsonable::get_value_i32("count", json), -5);
    const auto record = json.get<port_record>();  // the library's get goes through from_json
    EXPECT_EQ(record.port, 43434);
    EXPECT_EQ(record.name, "n\xC3\xA9");
    // The library keeps object keys sorted, so name comes before port although to_json writes port
    // first. The accented letter is written as UTF-8, not escaped again.
    EXPECT_EQ(record.to_json_string(), "{\"name\":\"n\xC3\xA9\",\"port\":43434}");
}

TEST(jsonable, missing_key_is_silent_and_wrong_type_asserts_once) {
    const auto json = nlohmann::json::parse(R"({"port": "high", "name": 7})");
    {
        // Each block has its own capture, so the messages of one case are not counted in the next.
        test::log_capture capture;
        EXPECT_EQ(jsonable::get_value_u16("other", json), 0);
        EXPECT_EQ(jsonable::get_value_text("other", json), "");
        EXPECT_TRUE(capture.messages().empty());
    }
    {
        test::log_capture capture;
        EXPECT_EQ(jsonable::get_value_u16("port", json), 0);
        const auto errors = capture.texts(log_level_error);
        // The checks below index errors[0], so the test must stop here if nothing was logged.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("KELM_ASSERT"), std::string::npos);
        EXPECT_NE(errors[0].find("Assertion: false\n"), std::string::npos);
        EXPECT_NE(errors[0].find("Msg: Exception caught while getting value for key 'port' "), std::string::npos);
        EXPECT_NE(errors[0].find("type must be number, but is string"), std::string::npos);
    }
    {
        test::log_capture capture;
        EXPECT_EQ(jsonable::get_value_text("name", json), "");
        const auto errors = capture.texts(log_level_error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("key 'name'"), std::string::npos);
    }
}

TEST(jsonable, numbers_outside_the_integer_range_assert_and_read_as_zero) {
    // The values sit at the limits: -2147483649 is one below the smallest int32_t and 65536 one
    // above the largest uint16_t. -2147483648.5 lies past the limit only by its fraction, which is
    // cut off first, so it still reads as -2147483648.
    const auto json = nlohmann::json::parse(
        R"({"huge": 5.5e70, "below": -2147483649.0, "port": 65536.0, "fraction": 7.9, "edge": -2147483648.5})");
    for (const char* key : {"huge", "below"}) {
        test::log_capture capture;
        EXPECT_EQ(jsonable::get_value_i32(key, json), 0) << key;
        const auto errors = capture.texts(log_level_error);
        ASSERT_EQ(errors.size(), 1u) << key;
        EXPECT_NE(errors[0].find(std::string("Value for key '") + key + "' is out of range"), std::string::npos);
    }
    EXPECT_EQ(jsonable::get_value_u16("port", json), 0);
    // Inside the range a fraction is cut off, as before.
    EXPECT_EQ(jsonable::get_value_i32("fraction", json), 7);
    // Written as a subtraction because 2147483648 does not fit an int, so the plain negative
    // literal would have a wider type.
    EXPECT_EQ(jsonable::get_value_i32("edge", json), -2147483647 - 1);
}

TEST(bit_field, top_bit_and_out_of_range_bits) {
    bit_field<uint32_t> bits;
    bits.set_bit_value(31, true);
    EXPECT_EQ(bits.get_value(), 0x80000000u);
    EXPECT_TRUE(bits.get_bit_value(31));
    EXPECT_FALSE(bits.get_bit_value(30));
    bits.set_bit_value(0, true);
    bits.set_bit_value(31, false);
    EXPECT_EQ(bits.get_value(), 1u);

    test::log_capture capture;
    // With every bit set, a refused index that still read or cleared some bit would show in the
    // results below.
    bits.set_value(0xFFFFFFFFu);
    EXPECT_FALSE(bits.get_bit_value(32));
    EXPECT_FALSE(bits.get_bit_value(-1));
    bits.set_bit_value(32, false);
    EXPECT_EQ(bits.get_value(), 0xFFFFFFFFu);

    const auto errors = capture.texts(log_level_error);
    // Two reads and one write were refused, in that order, so errors[2] belongs to set_bit_value.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("Assertion: bit < (int)sizeof( type ) * 8\nMsg: bit_field::get_bit_value : invalid bit index"),
              std::string::npos);
    EXPECT_NE(errors[2].find("Msg: bit_field::set_bit_value : invalid bit index"), std::string::npos);
}

TEST(config_singleton, feature_switches_inside_and_outside_the_table) {
    auto& config = config_singleton::instance();
    test::log_capture capture;
    // Both bounds in the assertion are exclusive: 21 and 70 are the outermost ids accepted without
    // a message, while 20 and 71 are refused. A switch that is off and an id outside the table
    // both give false; only the log tells them apart.
    EXPECT_FALSE(config.check_menu_id(21));
    EXPECT_TRUE(config.check_menu_id(31));   // "Tex Cache Recycler"
    EXPECT_FALSE(config.check_menu_id(44));  // "Dev Mode Debug"
    EXPECT_FALSE(config.check_menu_id(48));  // "Table id in cells"
    EXPECT_FALSE(config.check_menu_id(70));
    EXPECT_TRUE(capture.messages().empty());

    EXPECT_FALSE(config.check_menu_id(20));
    EXPECT_FALSE(config.check_menu_id(71));
    const auto errors = capture.texts(log_level_error);
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& error : errors)
        EXPECT_NE(error.find("Assertion: id > menu_cs_begin_static && id < menu_cs_end_static\n"), std::string::npos);
}

TEST(config_singleton, defaults) {
    auto& config = config_singleton::instance();
    EXPECT_EQ(config.get_log_retention_days(), 30);
    const gl_debug_settings& debug = config.get_debug_settings();
    EXPECT_FALSE(debug.debug_context);
    EXPECT_FALSE(debug.verbose);
    EXPECT_EQ(debug.source_mask, 63);
    EXPECT_EQ(debug.type_mask, 319);
    EXPECT_EQ(debug.severity_mask, 3);
    EXPECT_EQ(debug.context_major_version, 4);
    EXPECT_EQ(debug.context_minor_version, 6);
    EXPECT_FALSE(debug.debug_groups);
    EXPECT_FALSE(debug.skip_font_pass);
}

TEST(config_singleton, one_instance_for_all_threads) {
    config_singleton* seen[4] = {};
    std::thread threads[4];
    // Each thread writes its own slot and takes i by value, since the loop goes on changing it.
    // The slots are read only after the joins, so no lock is needed.
    for (int i = 0; i < 4; ++i) threads[i] = std::thread([&seen, i] { seen[i] = &config_singleton::instance(); });
    for (auto& thread : threads) thread.join();
    for (auto* instance : seen) EXPECT_EQ(instance, &config_singleton::instance());
}

}  // namespace
}  // namespace kelm
