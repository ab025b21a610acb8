/*
 * Drives the store through its public calls on hive files in a temporary folder made for each
 * test, and often looks at the file itself as well. The tests write keys and values and read them
 * back, put hand-written or damaged JSON in a hive's place, and let several threads write to one
 * key. Together they fix the file form, the matching of names without regard to case, and the
 * errors for missing keys, damaged hives and text that is not UTF-8. The last test touches no hive
 * and checks only which folder the environment leads to.
 */
#include "kelm/platform/registry_store.h"

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "kelm/platform/json.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::platform {
namespace {

constexpr auto machine = registry_hive::local_machine;
constexpr auto missing = std::errc::no_such_file_or_directory;

class registry_store_test : public ::testing::Test {
protected:
    // Declared before store_, which is built from its path.
    test::temp_dir dir_;
    registry_store store_{dir_.path()};
};

TEST_F(registry_store_test, each_value_type_round_trips_in_the_documented_file_form) {
    ASSERT_FALSE(store_.create_key(machine, "Software\\Demo"));
    const registry_value text{"Path", registry_value_type::string, "/opt/d\xC3\xA9mo"};
    // The largest 32-bit value: handled as signed, it would appear in the file as -1, not as
    // 4294967295.
    const registry_value number = make_dword_value("Count", 0xFFFFFFFFu);
    // The length is given because the first byte is zero; without it the string would end before
    // it began.
    const registry_value bytes{"Blob", registry_value_type::binary, std::string("\x00\xff\x10", 3)};
    for (const auto& value : {text, number, bytes}) ASSERT_FALSE(store_.set_value(machine, "Software\\Demo", value));

    std::vector<registry_value> values;
    ASSERT_FALSE(store_.read_values(machine, "Software\\Demo", values));
    EXPECT_EQ(values, (std::vector<registry_value>{text, number, bytes}));
    // A number's data is its four raw bytes. All are 0xff here, so this line says nothing about
    // their order.
    EXPECT_EQ(number.data, std::string(4, '\xff'));

    // Both sides are parsed, so spacing, escapes and member order do not count. A whole key path
    // is one member, not nested objects; text is a JSON string, a number a JSON number, and bytes
    // an object holding hex digits.
    const auto file = nlohmann::json::parse(test::read_file(store_.hive_path(machine)));
    EXPECT_EQ(file, nlohmann::json::parse(R"({"Software\\Demo": {"Path": "/opt/d\u00e9mo", "Count": 4294967295,
                                                                 "Blob": {"binary": "00ff10"}}})"));
}

TEST_F(registry_store_test, keys_and_names_ignore_case_and_keep_their_first_spelling) {
    ASSERT_FALSE(store_.create_key(machine, "Software\\Maker"));
    // The parent is found despite its other spelling, so the sub-key list below holds one Maker
    // and not a second maker.
    ASSERT_FALSE(store_.create_key(machine, "SOFTWARE\\maker\\Tool"));
    ASSERT_FALSE(store_.set_value(machine, "software\\MAKER", {"Name", registry_value_type::string, "one"}));
    ASSERT_FALSE(store_.set_value(machine, "Software\\Maker", make_dword_value("Other", 1)));
    ASSERT_FALSE(store_.set_value(machine, "Software\\Maker", {"NAME", registry_value_type::string, "two"}));

    std::vector<std::string> names;
    ASSERT_FALSE(store_.read_sub_keys(machine, "software", names));
    EXPECT_EQ(names, std::vector<std::string>{"Maker"});
    ASSERT_FALSE(store_.read_sub_keys(machine, "Software\\maker", names));
    EXPECT_EQ(names, std::vector<std::string>{"Tool"});

    // Replaced in its place, under the name it was created with.
    std::vector<registry_value> values;
    ASSERT_FALSE(store_.read_values(machine, "Software\\Maker", values));
    ASSERT_EQ(values.size(), 2u);
    // NAME replaced the value at index 0: the data is new, while the place and the spelling Name
    // stay.
    EXPECT_EQ(values[0], (registry_value{"Name", registry_value_type::string, "two"}));
    registry_value value;
    ASSERT_FALSE(store_.read_value(machine, "SOFTWARE\\MAKER", "other", value));
    // The value comes back under its stored name, not the one asked for.
    EXPECT_EQ(value.name, "Other");
}

TEST_F(registry_store_test, missing_keys_and_values_are_reported_and_nothing_is_created) {
    EXPECT_EQ(store_.set_value(machine, "Software\\Absent", make_dword_value("x", 1)), missing);
    std::vector<registry_value> values;
    EXPECT_EQ(store_.read_values(machine, "Software\\Absent", values), missing);
    std::vector<std::string> names;
    // Even the parent is missing, so the refused set_value above left no part of its path behind.
    EXPECT_EQ(store_.read_sub_keys(machine, "Software", names), missing);

    ASSERT_FALSE(store_.create_key(machine, "Software\\Present"));
    registry_value value;
    EXPECT_EQ(store_.read_value(machine, "Software\\Present", "x", value), missing);
    ASSERT_FALSE(store_.read_sub_keys(machine, "Software", names));
    EXPECT_EQ(names, std::vector<std::string>{"Present"});
}

TEST_F(registry_store_test, a_key_exists_through_the_keys_below_it) {
    // Neither a nor a\b has a member of its own in this file; they exist only as the front part of
    // longer paths.
    test::write_file(store_.hive_path(machine), R"({"a\\b\\c": {"v": "1"}, "a\\b\\d": {}})");
    std::vector<registry_value> values;
    ASSERT_FALSE(store_.read_values(machine, "a\\b", values));
    EXPECT_TRUE(values.empty());
    std::vector<std::string> names;
    // At run time the path has a doubled backslash in the middle and one at the end. Both are
    // ignored, as is the case.
    ASSERT_FALSE(store_.read_sub_keys(machine, "A\\\\B\\", names));
    EXPECT_EQ(names, (std::vector<std::string>{"c", "d"}));
    // A key that existed only through those below it can take a value, and the deeper key is still
    // readable after the hive changed.
    EXPECT_FALSE(store_.set_value(machine, "a", make_dword_value("top", 2)));
    registry_value value;
    EXPECT_FALSE(store_.read_value(machine, "a\\b\\c", "v", value));
}

TEST_F(registry_store_test, a_damaged_hive_is_refused_and_never_overwritten) {
    // In turn: JSON that breaks off, an array at the top, a negative number, a digit that is not
    // hex, and a key that is no object. The middle cases are valid JSON, so parsing alone does not
    // find them.
    for (const std::string damaged : {"{\"k\": ", "[1, 2]", R"({"k": {"v": -1}})", R"({"k": {"v": {"binary": "0g"}}})",
                                      R"({"k": 5})"}) {
        SCOPED_TRACE(damaged);
        test::write_file(store_.hive_path(machine), damaged);
        std::vector<registry_value> values;
        EXPECT_EQ(store_.read_values(machine, "k", values), std::errc::bad_message);
        // A writer must refuse too: starting from an empty hive instead would replace whatever
        // could still be rescued from the file.
        EXPECT_EQ(store_.create_key(machine, "k\\new"), std::errc::bad_message);
        EXPECT_EQ(test::read_file(store_.hive_path(machine)), damaged);
    }
}

TEST_F(registry_store_test, text_that_is_not_utf8_is_refused_and_the_hive_kept) {
    ASSERT_FALSE(store_.create_key(machine, "k"));
    const std::string before = test::read_file(store_.hive_path(machine));
    // The bytes 0xff and 0xfe occur nowhere in UTF-8, and JSON text could not hold them. The error
    // must leave the file as it was, byte for byte.
    EXPECT_EQ(store_.set_value(machine, "k", {"v", registry_value_type::string, "\xff\xfe"}),
              std::errc::illegal_byte_sequence);
    EXPECT_EQ(test::read_file(store_.hive_path(machine)), before);
}

TEST_F(registry_store_test, hives_are_separate_files) {
    ASSERT_FALSE(store_.create_key(registry_hive::current_user, "k"));
    std::vector<registry_value> values;
    EXPECT_EQ(store_.read_values(machine, "k", values), missing);
    EXPECT_EQ(store_.hive_path(registry_hive::current_user), dir_.file("HKEY_CURRENT_USER.json"));
    EXPECT_EQ(store_.hive_path(machine), dir_.file("HKEY_LOCAL_MACHINE.json"));
}

// Every writer opens its own lock, as another process would; no change may be lost.
TEST_F(registry_store_test, concurrent_writers_lose_no_change) {
    ASSERT_FALSE(store_.create_key(machine, "k"));
    constexpr int writers = 4;
    constexpr int writes = 20;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // The number w is captured by copy, because the loop changes it while earlier threads run.
        threads.emplace_back([this, w] {
            for (int i = 0; i < writes; ++i)
                EXPECT_FALSE(store_.set_value(machine, "k", make_dword_value(std::to_string(w * writes + i), 1)));
        });
    }
    for (auto& thread : threads) thread.join();
    std::vector<registry_value> values;
    ASSERT_FALSE(store_.read_values(machine, "k", values));
    // Names run from w * 20 to w * 20 + 19, so writer 1 has 20 to 39 and no two writers share one.
    // All 80 must be there; a change written over by another thread would leave fewer.
    EXPECT_EQ(values.size(), static_cast<size_t>(writers * writes));
}

TEST(registry_store_folder, comes_from_the_environment_in_order_of_precedence) {
    struct case_t {
        const char* registry_dir;
        const char* data_home;
        std::string expected;
    };
    // The registry folder wins and is taken as it stands. Empty, it counts as not set, and a
    // relative data home is passed over for the default below HOME.
    const case_t cases[] = {
        {"/r/dir", "/xdg", "/r/dir"},
        {"", "/xdg", "/xdg/kestrix/registry"},
        {nullptr, "/xdg", "/xdg/kestrix/registry"},
        {nullptr, "relative", "/home/me/.local/share/kestrix/registry"},
        {nullptr, nullptr, "/home/me/.local/share/kestrix/registry"},
    };
    const test::scoped_environment_variable home("HOME", "/home/me");
    // Set and removed case by case below, and put back as they were after the last.
    const test::scoped_environment_variable registry_dir("KESTRIX_REGISTRY_DIR", "");
    const test::scoped_environment_variable data_home("XDG_DATA_HOME", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // A null pointer removes the variable and "" sets it to nothing: two different states that
        // must lead to the same folder.
        c.registry_dir ? ::setenv("KESTRIX_REGISTRY_DIR", c.registry_dir, 1) : ::unsetenv("KESTRIX_REGISTRY_DIR");
        c.data_home ? ::setenv("XDG_DATA_HOME", c.data_home, 1) : ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(registry_store::from_environment().folder(), c.expected);
    }
}

}  // namespace
}  // namespace kelm::platform
