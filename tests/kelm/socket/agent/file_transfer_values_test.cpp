/*
 * Checks the text form of a file transfer's fields, the filter for received file names and the cut
 * that keeps a delimiter out of a packet. Fields are written as tagged blocks, joined in a
 * shuffled order and read back into one struct. Damaged blocks must leave starting values where
 * nothing usable was read, and the log capture shows which of them also raise an assertion. The
 * packet cases compare the returned length and then search the cut bytes for the delimiter.
 */
#include "kelm/socket/agent/file_transfer_values.h"

#include <gtest/gtest.h>

#include "kelm/log_message.h"
#include "kelm/socket/agent/file_transfer_packets.h"
#include "kelm/socket/socket.h"
#include "tests/support/test_support.h"

namespace kelm::socket {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// transfer_fields; inside the unnamed namespace below it would not be found.
void PrintTo(const transfer_fields& f, std::ostream* out) {
    *out << "{" << f.transfer_id << ", \"" << f.master << "\", \"" << f.filename << "\", \"" << f.system_name << "\", "
         << f.packet_idx << ", " << f.file_size << "}";
}

namespace {

TEST(file_transfer_values_test, blocks_read_back_and_fields_keep_their_order_free) {
    // The id is the largest 32-bit signed value and the file size needs more than 32 bits, so a
    // narrower field would fail the comparison. The system name holds a line break, so text has to
    // be read up to its closing tag.
    const std::string value = transfer_field_block("packet_idx", 7) + transfer_field_block("master", "render 01") +
                              transfer_field_block("transfer_id", 2147483647) +
                              transfer_field_block("filename", "brell_installer_v_5_3_1.exe") +
                              transfer_field_block("system_name", "two\nlines") +
                              transfer_field_block("file_size", int64_t{6000000000});
    EXPECT_EQ(transfer_field_block("transfer_id", 12), "<transfer_id>\n12\n</transfer_id>\n");
    const transfer_fields fields = read_transfer_fields(value);
    EXPECT_EQ(fields, (transfer_fields{2147483647, "render 01", "brell_installer_v_5_3_1.exe", "two\nlines", 7,
                                       6000000000}));
}

TEST(file_transfer_values_test, malformed_fields_keep_their_starting_values_and_are_reported) {
    struct case_t {
        const char* what;
        std::string value;
        transfer_fields expected;
        const char* assertion;  // the condition text reported, or empty
    };
    // An index that is not given stays at -1. In the third case 5 is kept, but <master> is
    // consumed where the closing tag was expected, so the master text is lost too. An out-of-range
    // number is dropped without an assertion.
    const case_t cases[] = {
        {"empty", "", {}, ""},
        {"unknown words", "hello <other>\n5\n</other>", {}, ""},
        {"number without closing tag", "<transfer_id>\n5\n<master>\nm\n</master>\n", {5, "", "", "", -1, 0},
         "token == \"</transfer_id>\""},
        {"no number", "<transfer_id>\n</transfer_id>\n<packet_idx>\n3\n</packet_idx>\n", {0, "", "", "", 3, 0}, ""},
        {"out of range", "<transfer_id>\n4294967296\n</transfer_id>\n", {}, ""},
        {"not decimal", "<packet_idx>\n0x10\n</packet_idx>\n", {}, "token == \"</packet_idx>\""},
        {"text without closing line", "<master>\nnode0\n", {0, "node0\n", "", "", -1, 0}, "token == close_tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::log_capture log;
        EXPECT_EQ(read_transfer_fields(c.value), c.expected);
        const bool asserted = log.contains("KELM_ASSERT", log_level_error);
        EXPECT_EQ(asserted, *c.assertion != '\0');
        if (asserted) {
            EXPECT_TRUE(log.contains(c.assertion, log_level_error));
        }
    }
}

TEST(file_transfer_values_test, only_plain_names_are_stored) {
    for (const char* name : {"setup.exe", "brell_installer_v_5_3_1_lab.exe", "...", "with space", "ünïcode.bin", "C:x.exe", "stream:name"})
        EXPECT_TRUE(is_safe_received_file_name(name)) << name;
    // Refused are the empty name, both folder references, either path separator and control
    // characters, 0x7f included; three dots are an ordinary name.
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "tab\there", "del\x7f"})
        EXPECT_FALSE(is_safe_received_file_name(name)) << name;
}

TEST(file_transfer_packets_test, packets_never_hold_the_delimiter) {
    const std::string delimiter = default_delimiter;
    const std::string filler(100, 'x');
    struct case_t {
        std::string bytes;
        size_t expected;
    };
    // A cut falls one byte before the first delimiter would be complete: 100 filler bytes plus a
    // delimiter give 100 + size - 1, and its last byte goes to the next packet.
    const case_t cases[] = {
        {filler, 100},
        {delimiter + filler, delimiter.size() - 1},
        {filler + delimiter, 100 + delimiter.size() - 1},
        {filler + delimiter.substr(0, 40), 140},  // a delimiter that the next packet completes
        {filler + delimiter + delimiter, 100 + delimiter.size() - 1},
    };
    for (const auto& c : cases) {
        const size_t length = packet_length_before_delimiter(c.bytes, delimiter);
        EXPECT_EQ(length, c.expected);
        EXPECT_EQ(c.bytes.substr(0, length).find(delimiter), std::string::npos);
    }
}

}  // namespace
}  // namespace kelm::socket
