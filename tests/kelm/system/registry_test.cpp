/*
 * Tests registry reads and writes against a store of JSON files, one for each root. Every test
 * gets its own temporary folder with copies of two fixture hives, and an environment variable that
 * points the store there, so writes change the copies and not the fixtures. The read tests cover
 * which root wins, exact value names, raw bytes and size limits. The write tests cover when a key
 * must exist, the refused combined root and a hive that is not valid JSON. Where a file must stay
 * as it was, its whole text is compared.
 */
#include "kelm/system/registry.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"
#include "tests/support/test_paths.h"

namespace kelm::system {
namespace {

const std::string product_key = "Software\\QAV\\software\\demo_studio";

// A registry seeded from the fixture hives, in a folder of its own.
class registry_test : public ::testing::Test {
protected:
    // Runs once the members are built, so the folder exists before the copies go in. copy_file
    // throws when a fixture is missing or the target is already there, and the test body is then
    // not run.
    void SetUp() override {
        for (const char* hive : {"HKEY_LOCAL_MACHINE.json", "HKEY_CURRENT_USER.json"})
            std::filesystem::copy_file(kelm::test::fixtures_dir() + "/registry/" + hive, dir_.file(hive));
    }
    std::string hive(const char* name) const { return test::read_file(dir_.file(name)); }

    // Must stay before registry_dir_, whose initializer calls dir_.path(). Members are destroyed
    // in reverse, so the variable goes before the folder does.
    test::temp_dir dir_;
    test::scoped_environment_variable registry_dir_{"KESTRIX_REGISTRY_DIR", dir_.path()};
};

TEST_F(registry_test, reads_follow_the_root_and_its_precedence) {
    struct case_t {
        registry_root root;
        std::string value_name;
        bool found;
        std::string text;
    };
    // The explicit size 4 matters for Runs: without it the string would end at the first NUL and
    // hold one byte. The bytes 07 00 00 00 are the number 7, lowest byte first.
    const case_t cases[] = {
        {hklm, "ProjectsDir", true, "/srv/machine-projects"},
        {hkcu, "ProjectsDir", true, "/home/user/projects"},
        {hcku_else_hklm, "ProjectsDir", true, "/home/user/projects"},  // in both: the user's
        {hcku_else_hklm, "InstallDir", true, "/opt/demo"},             // the machine's only
        {hkcu, "InstallDir", false, ""},
        {static_cast<registry_root>(7), "InstallDir", true, "/opt/demo"},  // any other root is hklm
        {hcku_else_hklm, "projectsdir", false, ""},                        // names compare exactly
        {hcku_else_hklm, "Missing", false, ""},
        {hklm, "Runs", true, std::string("\x07\0\0\0", 4)},  // other types as their raw bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value_name + " root " + std::to_string(c.root));
        // A failed read must leave the output alone. An empty start value would not show the
        // difference between an untouched string and a cleared one.
        std::string text = "untouched";
        EXPECT_EQ(get_registry_value(product_key, c.value_name, text, c.root), c.found);
        EXPECT_EQ(text, c.found ? c.text : "untouched");
    }
}

TEST_F(registry_test, binary_values_only_of_the_binary_type) {
    // The 9 must be gone after the read: the result replaces the old content. If it were appended,
    // the vector would hold 09 00 ff 10.
    std::vector<uint8_t> bytes{9};
    EXPECT_TRUE(get_registry_binary_value(product_key, "signature", bytes, hcku_else_hklm));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0xff, 0x10}));

    // InstallDir exists under hklm, but with another type, so the binary read fails. One vector
    // serves both failing calls, so the check at the end covers both.
    std::vector<uint8_t> kept{9};
    EXPECT_FALSE(get_registry_binary_value(product_key, "InstallDir", kept, hklm));
    EXPECT_FALSE(get_registry_binary_value(product_key, "Signature", kept, hkcu));
    EXPECT_EQ(kept, std::vector<uint8_t>{9});
}

TEST_F(registry_test, sub_keys_of_both_roots_each_once) {
    // Found names are added to what the set already holds, so "kept" survives. demo_studio lies in
    // both hives and still appears once.
    std::set<std::string> names{"kept"};
    EXPECT_TRUE(get_registry_sub_keys("Software\\QAV\\software", names));
    EXPECT_EQ(names, (std::set<std::string>{"demo_studio", "kept", "machine_only", "user_only"}));
    EXPECT_FALSE(get_registry_sub_keys("Software\\Nobody", names));
}

TEST_F(registry_test, create_keeps_an_existing_key_and_set_needs_one) {
    const std::string before = hive("HKEY_LOCAL_MACHINE.json");
    // The path differs from product_key only in upper and lower case. Key names match regardless
    // of case, unlike value names, so the existing key is found and the file stays the same.
    EXPECT_TRUE(create_registry_key("SOFTWARE\\QAV\\software\\DEMO_STUDIO", hklm));
    EXPECT_EQ(hive("HKEY_LOCAL_MACHINE.json"), before);

    // Setting a value does not create its key on the way; the lookup after it shows that the
    // failed call left no key behind.
    EXPECT_FALSE(set_registry_value("Software\\New", "v", "abc", hkcu));
    std::set<std::string> names;
    EXPECT_FALSE(get_registry_sub_keys("Software\\New", names));

    // The missing parent Software\New is created along with the key itself.
    ASSERT_TRUE(create_registry_key("Software\\New\\Deeper", hkcu));
    EXPECT_TRUE(set_registry_value("Software\\New\\Deeper", "v", "abc", hkcu));
    EXPECT_TRUE(set_registry_value("Software\\New\\Deeper", "n", 0x01020304u, hkcu));
    std::string text;
    EXPECT_TRUE(get_registry_value("Software\\New\\Deeper", "v", text, hcku_else_hklm));
    EXPECT_EQ(text, "abc");
    // The number comes back as its four bytes, lowest first: 0x01020304 reads as 04 03 02 01,
    // replacing the "abc" still in text.
    EXPECT_TRUE(get_registry_value("Software\\New\\Deeper", "n", text, hkcu));
    EXPECT_EQ(text, "\x04\x03\x02\x01");
}

// A value must fit 260-byte buffers: its name with a NUL, its data (a string's NUL included).
TEST_F(registry_test, values_fit_the_260_byte_buffers) {
    const std::string key = "Software\\Sizes";
    ASSERT_TRUE(create_registry_key(key, hklm));
    struct case_t {
        std::string name;
        std::string text;
        bool readable;
    };
    // Both limits from each side: 259 characters and a NUL fill 260 bytes and can be read, while
    // 260 characters and a NUL need 261 and cannot.
    const case_t cases[] = {
        {"text259", std::string(259, 't'), true},
        {"text260", std::string(260, 't'), false},
        {std::string(259, 'n'), "name259", true},
        {std::string(260, 'n'), "name260", false},
    };
    // Writing accepts all four; the limit applies when a value is read.
    for (const auto& c : cases) ASSERT_TRUE(set_registry_value(key, c.name, c.text, hklm));
    ASSERT_TRUE(set_registry_value(key, "after", "behind the long ones", hklm));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 8) + " " + std::to_string(c.name.size()));
        std::string text;
        EXPECT_EQ(get_registry_value(key, c.name, text, hklm), c.readable);
        EXPECT_EQ(text, c.readable ? c.text : "");
    }
    // A value that does not fit does not hide the ones after it.
    std::string text;
    EXPECT_TRUE(get_registry_value(key, "after", text, hklm));
    EXPECT_EQ(text, "behind the long ones");
}

TEST_F(registry_test, writes_refuse_the_combined_root_with_an_assertion) {
    // Each refused call logs one error, so three calls must give exactly three lines, two of them
    // from the text and number forms of set_registry_value.
    test::log_capture capture;
    EXPECT_FALSE(create_registry_key(product_key, hcku_else_hklm));
    EXPECT_FALSE(set_registry_value(product_key, "v", "x", hcku_else_hklm));
    EXPECT_FALSE(set_registry_value(product_key, "v", 1u, hcku_else_hklm));
    EXPECT_TRUE(capture.contains("Msg: create_registry_key() doesn't support hcku_else_hklm", log_level_error));
    EXPECT_EQ(capture.texts(log_level_error).size(), 3u);
    EXPECT_TRUE(capture.contains("Msg: set_registry_value() doesn't support hcku_else_hklm", log_level_error));
}

TEST_F(registry_test, an_unusable_store_fails_with_an_error_line_and_keeps_the_file) {
    const std::string damaged = "{ not json";
    test::write_file(dir_.file("HKEY_CURRENT_USER.json"), damaged);
    test::log_capture capture;
    std::string text;
    // The user's hive is unreadable: the machine's value is read, and the failure is told.
    EXPECT_TRUE(get_registry_value(product_key, "ProjectsDir", text, hcku_else_hklm));
    EXPECT_EQ(text, "/srv/machine-projects");
    // The write has to fail instead of starting from an empty hive, which would replace whatever
    // the user's file still holds.
    EXPECT_FALSE(set_registry_value(product_key, "ProjectsDir", "x", hkcu));
    EXPECT_EQ(hive("HKEY_CURRENT_USER.json"), damaged);
    EXPECT_TRUE(capture.contains("Assertion: status == 0L", log_level_error));
    EXPECT_TRUE(capture.contains("HKEY_CURRENT_USER.json cannot be used", log_level_error));
}

}  // namespace
}  // namespace kelm::system
