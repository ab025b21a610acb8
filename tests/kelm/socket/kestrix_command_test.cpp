/*
 * Pins down the text form of a command in both directions: exact output of serialize, round trips
 * through parse, hand-made texts with their outcome, and random damage. Parse hands its results
 * back through three caller variables and may fill some of them before it fails, so the tests
 * preset these with known values and mostly check them after a refusal too. A missing closing part
 * is tolerated but logged as an assertion, which a log capture tells apart from a clean parse.
 */
#include "kelm/socket/kestrix_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

const std::string marker = command_marker;

// The presets show what parse left alone: an untouched value still reads "caller value", while one
// set to empty would not.
struct parsed {
    bool ok = false;
    int32_t type = -1;
    std::string value = "caller value";
    std::string bin = "caller bin";
};

// Starts from fresh presets on each call, and returns the fields even when ok is false, since a
// type read before a bad payload count stays set.
parsed parse(const std::string& text) {
    parsed result;
    result.ok = kestrix_command::parse(text, result.type, result.value, result.bin);
    return result;
}

// The body must end with a line feed, because the closing tag follows it directly and has to stand
// on its own line.
std::string wrap(const std::string& body) { return marker + "\n<command>\n" + body + "</command>\n" + marker; }

// Sees only what was logged during the capture's life, so the capture must exist before the call
// to parse.
bool logged_assertion(const test::log_capture& capture) { return capture.contains("KELM_ASSERT", log_level_error); }

TEST(kestrix_command, serialize_writes_the_exact_text) {
    EXPECT_EQ(kestrix_command::serialize(3, "abc", ""),
              marker + "\n<command>\n<type>\n3\n</type>\n<value>\nabc\n</value>\n</command>\n" + marker);
    // The explicit length 3 keeps the zero byte, at which a plain literal would end. The same 3 is
    // written ahead of the payload, and the line feed after the payload is not counted.
    EXPECT_EQ(kestrix_command::serialize(-7, "", std::string("a\0b", 3)),
              marker + "\n<command>\n<type>\n-7\n</type>\n<bin>\n3\n" + std::string("a\0b", 3) + "\n</bin>\n</command>\n" +
                  marker);
}

TEST(kestrix_command, empty_value_and_payload_are_left_out_and_leave_the_callers_values) {
    const std::string text = kestrix_command::serialize(12, "", "");
    EXPECT_EQ(text.find("<value>"), std::string::npos);
    EXPECT_EQ(text.find("<bin>"), std::string::npos);
    test::log_capture capture;
    const parsed result = parse(text);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.type, 12);
    EXPECT_EQ(result.value, "caller value");
    EXPECT_EQ(result.bin, "caller bin");
    EXPECT_FALSE(logged_assertion(capture));
}

struct round_trip_case {
    const char* name;
    int32_t type;
    std::string value;
    std::string bin;
};

TEST(kestrix_command, values_and_payloads_come_back_unchanged) {
    // Holds zero, line feed and the tag characters among its 256 bytes, so it comes back whole
    // only if the payload is read by its count and not by lines.
    const std::string all_bytes = [] {
        std::string bytes;
        for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
        return bytes;
    }();
    const round_trip_case cases[] = {
        {"one line", 3, "abc", ""},
        {"several lines with blank ones", 4, "first\n\nthird\n", ""},
        {"leading and trailing blanks", 5, "  padded  \t", ""},
        {"leading line feed", 6, "\nafter", ""},
        {"value holding the marker", 7, "x " + marker + " y", ""},
        {"negative type", -42, "v", ""},
        {"payload with line feeds and tags", 13, "<transfer_id>\n1\n</transfer_id>\n", "a\n</bin>\n\0z"},
        {"payload of every byte", 13, "", all_bytes},
        {"payload that is only a line feed", 1, "", "\n"},
        {"largest type", 2147483647, "", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::log_capture capture;
        // An empty payload is not written at all, so the preset is what must come back; the same
        // goes for an empty value below.
        const std::string expected_bin = c.bin.empty() ? "caller bin" : c.bin;
        const parsed result = parse(kestrix_command::serialize(c.type, c.value, c.bin));
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.value, c.value.empty() ? "caller value" : c.value);
        EXPECT_EQ(result.bin, expected_bin);
        EXPECT_FALSE(logged_assertion(capture));
    }
}

// The type, value and bin are what the caller holds afterwards, also where ok is false; asserts is
// independent of ok, as a text can be accepted and still log an assertion.
struct text_case {
    const char* name;
    std::string text;
    bool ok;
    int32_t type;
    std::string value;
    std::string bin;
    bool asserts;
};

TEST(kestrix_command, hand_made_texts) {
    // A value has no length, so a line </value> ends it early and the rest is read as elements: in
    // the cut value row, type 5 replaces type 1. A payload count is checked against the bytes
    // left; 18446744073709551615 is the largest 64-bit number, and adding it to a position would
    // wrap around. The type 4294967296 is 2^32, which would become 0 if it were merely narrowed to
    // 32 bits.
    const text_case cases[] = {
        {"leading text before the marker", "x" + kestrix_command::serialize(3, "abc", ""), false, -1, "caller value",
         "caller bin", false},
        {"empty text", "", false, -1, "caller value", "caller bin", false},
        {"no type element", wrap("<value>\nv\n</value>\n"), false, -1, "v", "caller bin", false},
        {"value line that is the close tag cuts the value", wrap("<value>\nkept\n</value>\n<type>\n9\n</type>\n"),
         true, 9, "kept", "caller bin", false},
        {"a type line inside a cut value is read as a type",
         wrap("<type>\n1\n</type>\n<value>\na\n</value>\n<type>\n5\n</type>\n</value>\n"), true, 5, "a", "caller bin",
         false},
        {"two command elements: the later wins",
         marker + "\n<command>\n<type>\n1\n</type>\n<value>\nfirst\n</value>\n</command>\n<command>\n<type>\n2\n</type>\n"
                  "<value>\nsecond\n</value>\n</command>\n" + marker,
         true, 2, "second", "caller bin", false},
        {"tokens outside the command element are skipped", marker + "\njunk <type>\n8\n" + wrap("<type>\n4\n</type>\n"),
         true, 4, "caller value", "caller bin", false},
        {"missing trailing marker", marker + "\n<command>\n<type>\n3\n</type>\n</command>\n", true, 3, "caller value",
         "caller bin", true},
        {"misspelt type close tag", wrap("<type>\n3\n</typo>\n"), true, 3, "caller value", "caller bin", true},
        {"missing value close tag", marker + "\n<command>\n<type>\n3\n</type>\n<value>\nrest", true, 3, "rest",
         "caller bin", true},
        {"zero payload count leaves bin", wrap("<type>\n3\n</type>\n<bin>\n0\n\n</bin>\n"), true, 3, "caller value",
         "caller bin", false},
        {"payload count larger than the bytes left", wrap("<type>\n3\n</type>\n<bin>\n500\nshort\n</bin>\n"), false, 3,
         "caller value", "caller bin", false},
        {"huge payload count", wrap("<type>\n3\n</type>\n<bin>\n18446744073709551615\nx\n</bin>\n"), false, 3,
         "caller value", "caller bin", false},
        {"negative payload count", wrap("<type>\n3\n</type>\n<bin>\n-1\nx\n</bin>\n"), false, 3, "caller value",
         "caller bin", false},
        {"type that is no number", wrap("<type>\nabc\n</type>\n"), false, -1, "caller value", "caller bin", false},
        {"type beyond 32 bits", wrap("<type>\n4294967296\n</type>\n"), false, -1, "caller value", "caller bin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One capture per case, so that an assertion logged by one row is not charged to the next.
        test::log_capture capture;
        const parsed result = parse(c.text);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.bin, c.bin);
        EXPECT_EQ(logged_assertion(capture), c.asserts);
    }
}

// Random damage to well-formed commands: parse must never crash, read outside the text or
// produce more bytes than it was given. Bounded in count and time.
TEST(kestrix_command, survives_damaged_texts) {
    // The fixed seed gives the same sequence of texts on every run, so a failing text comes up
    // again; a slow machine only gets through fewer of them.
    std::mt19937 random(20240611);
    // Whole tags and numbers reach deeper into the parser than random bytes would. The long number
    // does not fit in 64 bits.
    const std::string pieces[] = {"<command>", "</command>", "<type>", "</type>", "<value>", "</value>", "<bin>",
                                  "</bin>", marker, "\n", "99999999999999999999", "-5", "7", " "};
    const std::vector<std::string> seeds = {
        kestrix_command::serialize(3, "abc", ""),
        kestrix_command::serialize(13, "<transfer_id>\n1\n</transfer_id>\n", std::string(300, '\0')),
        kestrix_command::serialize(-1, "a\n\nb", "</bin>\n" + marker),
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 30000 && std::chrono::steady_clock::now() < deadline; ++round) {
        std::string text = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 6);
        // Stops once the text is empty, as size() - 1 in the first edit would wrap around.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            // The position may equal the size, which insert, erase and resize accept; only the
            // overwrite has to clamp it.
            const size_t at = random() % (text.size() + 1);
            switch (random() % 4) {
                case 0: text[std::min(at, text.size() - 1)] = static_cast<char>(random()); break;
                case 1: text.insert(at, pieces[random() % std::size(pieces)]); break;
                case 2: text.erase(at, random() % 40); break;
                default: text.resize(at); break;
            }
        }
        parsed result;
        kestrix_command::parse(text, result.type, result.value, result.bin);
        // The preset is exempt because its 10 characters can be more than a heavily cut text has
        // left.
        if (result.bin != "caller bin") {
            ASSERT_LE(result.bin.size(), text.size()) << text;
        }
        if (result.value != "caller value") {
            ASSERT_LE(result.value.size(), text.size()) << text;
        }
    }
}

}  // namespace
}  // namespace kelm::socket
