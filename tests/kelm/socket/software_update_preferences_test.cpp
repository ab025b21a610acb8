#include "kelm/socket/software_update_preferences.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelm::socket {
namespace {

TEST(software_update_preferences, round_trips_without_p3) {
    const software_update_preferences prefs{30, 0, false, true, timing::date_time(2025, 12, 31, 3, 23, 59, 59, 999)};
    std::ostringstream out;
    write_software_update_preferences(out, prefs);
    EXPECT_EQ(out.str(),
              "<software_update_preferences>\n<p0>\n30\n</p0>\n<p1>\n0\n</p1>\n<p2>\n0\n</p2>\n<p4>\n1\n</p4>\n"
              "<p5>\n2025 12 3 31 23 59 59 999\n</p5>\n</software_update_preferences>\n");
    software_update_preferences read;
    std::istringstream in(out.str());
    ASSERT_TRUE(read_software_update_preferences(in, "test", read));
    EXPECT_EQ(read, prefs);
}

TEST(software_update_preferences, absent_keys_keep_their_values) {
    software_update_preferences read;
    read.frequency = 1;
    std::istringstream in("<software_update_preferences>\n<p2>\n0\n</p2>\n</software_update_preferences>\n");
    ASSERT_TRUE(read_software_update_preferences(in, "test", read));
    EXPECT_EQ(read.frequency, 1);
    EXPECT_FALSE(read.enabled);
    // Without p5 the last check stays at year 1, so the first N-day check is due.
    EXPECT_EQ(read.last_check, timing::date_time());
}

}  // namespace
}  // namespace kelm::socket
