/*
 * Checks how a display mode is divided into side-by-side areas and how the attached displays are
 * turned into layouts. The first test calls the split rule directly; the others edit a simulated
 * machine and read the layouts, device names and modes derived from it. Displays are looked up by
 * a number that starts at 1 and counts attached displays.
 */
#include "kelm/system/display/display_layouts.h"

#include <gtest/gtest.h>

#include "tests/support/machine_fixture.h"

namespace kelm::system {
namespace {

struct split_case {
    uint32_t width;
    uint32_t height;
    display_split split;
};

TEST(display_layouts_test, a_mode_is_split_by_how_many_screens_wide_it_is) {
    // The ratio of width to height decides, not the width alone. 2560 x 1024 is 2.5, two screens
    // of 1280 x 1024, and is dual, while 2560 x 1080 is about 2.37 and stays single. A height of 0
    // must give single without a division.
    const split_case cases[] = {
        {3840, 1080, display_split::dual},   {5760, 1080, display_split::triple},
        {7680, 1080, display_split::quad},   {2560, 1080, display_split::single},
        {1920, 1200, display_split::single}, {1280, 1024, display_split::single},
        {1920, 1080, display_split::single}, {1024, 768, display_split::single},
        {2560, 1024, display_split::dual},   {1000, 1000, display_split::single},
        {1920, 0, display_split::single},    {0, 0, display_split::single},
    };
    for (const split_case& c : cases)
        EXPECT_EQ(get_display_split(c.width, c.height), c.split) << c.width << " x " << c.height;
}

TEST(display_layouts_test, the_simulated_machine_gives_one_layout_per_attached_display) {
    test::machine_fixture machine("one_gpu_two_displays");
    machine.edit([](nlohmann::json& document) {
        auto& second = document["display"]["adapters"][1]["mode"];
        second["width"] = 3840;
        second["height"] = 1080;
    });
    const std::vector<display_layout> layouts = get_display_layouts();
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0].split, display_split::single);
    ASSERT_EQ(layouts[0].areas.size(), 1u);
    EXPECT_EQ(layouts[0].areas[0], (display_area{1920, 1080, 0, 0, 1920, 1080, 0, 0}));
    EXPECT_EQ(layouts[1].split, display_split::dual);
    ASSERT_EQ(layouts[1].areas.size(), 2u);
    // The first four values describe the area and the last four the whole display. Half of 3840 is
    // 1920, and the area starts at the display's own left edge, 1920.
    EXPECT_EQ(layouts[1].areas[0], (display_area{1920, 1080, 1920, 0, 3840, 1080, 1920, 0}));
    // The right half begins at 1920 + 1920 = 3840 in desktop coordinates, not relative to its
    // display.
    EXPECT_EQ(layouts[1].areas[1].x, 3840);
    EXPECT_EQ(get_display_device_name(2), "\\\\.\\DISPLAY2");
    EXPECT_EQ(get_display_mode(2).width, 3840u);
    // A number past the last display gives an empty name and a default mode instead of an error.
    EXPECT_EQ(get_display_device_name(3), "");
    EXPECT_EQ(get_display_mode(3), platform::display_mode{});
}

TEST(display_layouts_test, a_detached_display_has_no_layout) {
    test::machine_fixture machine("one_gpu_two_displays");
    machine.edit([](nlohmann::json& document) { document["display"]["adapters"][0]["attached"] = false; });
    const std::vector<display_layout> layouts = get_display_layouts();
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0].areas.at(0).x, 1920);
    // Number 1 now means the second adapter, because the detached one is not counted. Such numbers
    // are not stable when displays come and go.
    EXPECT_EQ(get_display_device_name(1), "\\\\.\\DISPLAY2");
}

TEST(display_layouts_test, a_machine_without_displays_has_no_layouts) {
    test::machine_fixture machine("none");
    EXPECT_TRUE(get_display_layouts().empty());
    EXPECT_EQ(get_display_device_name(1), "");
}

}  // namespace
}  // namespace kelm::system
