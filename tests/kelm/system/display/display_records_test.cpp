/*
 * Checks the text form in which display records are exchanged: nested tags with one value per
 * element. The writers are compared with exact text, and the readers are then fed that text or
 * altered versions of it. A reader fills a record the caller passes in, takes one record from the
 * stream and leaves the stream at the next, so several can follow each other. Its starting
 * contents matter, since elements that are missing leave fields as they were.
 */
#include "kelm/system/display/display_records.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/kelm/system/display/edid_samples.h"
#include "tests/support/test_files.h"

namespace kelm::system {
namespace {

// Takes the writer as an argument so that one helper serves every record type; the text is
// returned exactly as written, newlines included.
template <typename record_type, typename writer>
std::string written(const record_type& record, writer write) {
    std::ostringstream out;
    write(record, out);
    return out.str();
}

using test::element;

TEST(display_records, a_mosaic_layout_is_written_as_in_the_exchange_form) {
    basic_mosaic_data layout;
    layout.topo_cols = 2;
    layout.topo_rows = 1;
    layout.display_w = 1920;
    layout.display_h = 1080;
    layout.refresh_rate_mHz = 60000;
    layout.display_order = {1, 0};
    // A list has no wrapper here: display_order is repeated once per entry, in order, and booleans
    // are written as 0 or 1.
    const std::string expected = "<basic_mosaic_data>\n" + element("topo_cols", "2") + element("topo_rows", "1") +
                                 element("display_w", "1920") + element("display_h", "1080") +
                                 element("refresh_rate_mHz", "60000") + element("display_order", "1") +
                                 element("display_order", "0") + element("enabled", "0") +
                                 element("uses_multiple_gpus", "0") + "</basic_mosaic_data>\n";
    ASSERT_EQ(written(layout, write_basic_mosaic_data), expected);

    basic_mosaic_data read;
    std::istringstream in(expected);
    read_basic_mosaic_data(read, in);
    // Equality also depends on the target starting with an empty display_order, because the reader
    // appends to it.
    EXPECT_EQ(read, layout);
}

TEST(display_records, an_identification_request_nests_its_entries) {
    const basic_displays_ident_data request{4, {{2, 1920, 0, 1920, 0}}};
    const std::string entry = "<basic_display_ident_data>\n" + element("display_idx", "2") +
                              element("desktop_x", "1920") + element("desktop_y", "0") + element("mosaic_x", "1920") +
                              element("mosaic_y", "0") + "</basic_display_ident_data>\n";
    // The entry already ends with a newline and the wrapper adds its own before the closing tag,
    // which leaves an empty line. The reader has to accept it.
    const std::string expected = "<basic_displays_ident_data>\n" + element("max_displays", "4") + "<displays>\n" +
                                 entry + "\n</displays>\n</basic_displays_ident_data>\n";
    ASSERT_EQ(written(request, write_basic_displays_ident_data), expected);

    basic_displays_ident_data read;
    // Two copies in one stream show that the first read stops after its own closing tag.
    std::istringstream in(expected + expected);
    read_basic_displays_ident_data(read, in);
    EXPECT_EQ(read, request);
    // The stream stands at the next record.
    basic_displays_ident_data second;
    read_basic_displays_ident_data(second, in);
    EXPECT_EQ(second, request);

    // Without entries the displays element is left out altogether, not written empty.
    EXPECT_EQ(written(basic_displays_ident_data{3, {}}, write_basic_displays_ident_data),
              "<basic_displays_ident_data>\n" + element("max_displays", "3") + "</basic_displays_ident_data>\n");
}

TEST(display_records, a_display_with_a_real_edid_round_trips_byte_for_byte) {
    basic_display_data display{1, 2, 1, 3, -1920, -5, 1920, 1080, test::load_edid_fixture("dell-p2415q-dp.bin")};
    ASSERT_EQ(display.edid.size(), 256u);
    const std::string text = written(display, write_basic_display_data);
    // Coordinates are signed: a display left of or above the origin must keep its minus sign in
    // the text.
    EXPECT_NE(text.find("<x>\n-1920\n</x>\n<y>\n-5\n</y>\n"), std::string::npos);
    EXPECT_NE(text.find("<edid>\n00 ff ff ff ff ff ff 00 "), std::string::npos);

    basic_display_data read;
    std::istringstream in(text);
    read_basic_display_data(read, in);
    EXPECT_EQ(read, display);
}

TEST(display_records, an_edid_record_without_edid_or_displays) {
    const std::string text = written(basic_edid_data{}, write_basic_edid_data);
    EXPECT_EQ(text, "<basic_edid_data>\n" + element("edid", "") + "</basic_edid_data>\n");

    // The record starts with three bytes so that reading an empty edid element is seen to clear
    // them.
    basic_edid_data read{edid_info({1, 2, 3}), {}};
    std::istringstream in(text);
    read_basic_edid_data(read, in);
    EXPECT_TRUE(read.edid.empty());
    EXPECT_TRUE(read.displays.empty());

    const basic_edid_data loaded{edid_info(test::sample_base_block()), {0, 7}};
    basic_edid_data back;
    std::istringstream again(written(loaded, write_basic_edid_data));
    read_basic_edid_data(back, again);
    EXPECT_EQ(back, loaded);
}

TEST(display_records, readers_keep_what_they_do_not_find_and_skip_what_they_do_not_know) {
    // A newer sender's extra field, "enabled" as 2, and a record that already holds an order entry.
    std::istringstream in("<basic_mosaic_data>\n" + element("topo_cols", "3") + "<future>\n" +
                          element("inner", "1") + "\n</future>\n" + element("display_order", "4") +
                          element("enabled", "2") + "</basic_mosaic_data>\n");
    basic_mosaic_data read;
    read.topo_rows = 9;
    read.display_order = {8};
    read_basic_mosaic_data(read, in);
    EXPECT_EQ(read.topo_cols, 3u);
    EXPECT_EQ(read.topo_rows, 9u);
    // The entry read is added behind the 8 that was there, so a caller that reuses a record must
    // clear its order first. topo_rows has no element in the text and keeps 9.
    EXPECT_EQ(read.display_order, (std::vector<uint32_t>{8, 4}));
    EXPECT_TRUE(read.enabled);

    // Another record next in the stream: nothing read, nothing consumed, and the edid emptied.
    const std::string other = written(basic_edid_data{}, write_basic_edid_data);
    std::istringstream mismatch(other);
    basic_display_data display;
    display.w = 5;
    // w and edid are both set beforehand because a mismatch treats them differently: w keeps its
    // 5, while the edid is cleared.
    display.edid = edid_info(test::sample_base_block());
    read_basic_display_data(display, mismatch);
    EXPECT_EQ(display.w, 5u);
    EXPECT_TRUE(display.edid.empty());
    basic_edid_data edid;
    // This read succeeds only because the failed one before it left the stream at the opening tag.
    read_basic_edid_data(edid, mismatch);
    EXPECT_EQ(edid, basic_edid_data{});
    // The edid record was read whole: only the newline after its closing tag is left.
    EXPECT_EQ(mismatch.tellg(), std::streampos(static_cast<std::streamoff>(other.size() - 1)));
}

TEST(display_records, an_identification_entry_without_its_element_is_a_zero_entry) {
    // The 7 stands where an entry element should be. It still counts as one entry, and its fields
    // keep their defaults.
    std::istringstream in("<basic_displays_ident_data>\n<displays>\n7\n</displays>\n</basic_displays_ident_data>\n");
    basic_displays_ident_data read;
    read_basic_displays_ident_data(read, in);
    ASSERT_EQ(read.displays.size(), 1u);
    EXPECT_EQ(read.displays[0], basic_display_ident_data{});
}

TEST(display_records, spans_multiple_gpus) {
    std::vector<basic_display_data> displays(2);
    displays[1].gpu_idx = 1;
    basic_mosaic_data layout;
    layout.display_order = {0, 1};
    // The order names display 0 on GPU 0 and display 1 on GPU 1, two different GPUs.
    EXPECT_TRUE(layout.spans_multiple_gpus(displays));

    displays[1].gpu_idx = 0;
    EXPECT_FALSE(layout.spans_multiple_gpus(displays));
    layout.uses_multiple_gpus = true;
    // The flag alone is enough, even when the displays named in the order share one GPU.
    EXPECT_TRUE(layout.spans_multiple_gpus(displays));

    // An index equal to the display count is ignored.
    layout.uses_multiple_gpus = false;
    displays[1].gpu_idx = 1;
    // Index 2 is one past the last display and must not be looked up. That leaves only display 1,
    // and one display on GPU 1 does not span GPUs.
    layout.display_order = {1, 2};
    EXPECT_FALSE(layout.spans_multiple_gpus(displays));
}

}  // namespace
}  // namespace kelm::system
