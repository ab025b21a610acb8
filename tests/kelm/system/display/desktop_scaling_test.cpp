/*
 * Checks how a scaling percentage becomes a step and how that step is stored as the display's
 * override. The machine fixture stands in for the system: a test sets its document, calls
 * set_desktop_scaling() and reads the override back from the same document. Error codes put under
 * "inject" make single system calls fail.
 */
#include "kelm/system/display/desktop_scaling.h"

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/support/machine_fixture.h"

namespace kelm::system {
namespace {

using json = nlohmann::json;

TEST(desktop_scaling, percentages_give_step_indices) {
    // The pairs fit steps of 25 points up to 250 % and of 50 points above, with division
    // truncating toward zero: 20 gives -80 / 25 = -3, and 260 gives 7 + -40 / 50 = 7.
    const std::pair<int32_t, int32_t> cases[] = {{100, 0}, {125, 1}, {175, 3}, {250, 6}, {300, 7}, {500, 11},
                                                 {110, 0}, {260, 7}, {550, 12}, {20, -3}, {99, 0}};
    for (const auto& [percent, index] : cases) EXPECT_EQ(scaling_step_index(percent), index) << percent;
}

int32_t override_of(const test::machine_fixture& machine) {
    return machine.document()["display"]["dpi"]["override"].get<int32_t>();
}

TEST(desktop_scaling, a_percentage_is_applied_relative_to_the_recommended_step) {
    // The recommended scaling of this machine is 150 %.
    test::machine_fixture machine("two_gpus_eight_displays");
    // 150 % has index 2, so 125 gives 1 - 2 = -1 and 300 gives 7 - 2 = 5. The small values 19, 0
    // and -2 are steps already and are stored unchanged.
    const std::pair<int32_t, int32_t> cases[] = {{125, -1}, {100, -2}, {300, 5}, {19, 19}, {0, 0}, {-2, -2}};
    for (const auto& [value, step] : cases) {
        EXPECT_TRUE(set_desktop_scaling(value)) << value;
        EXPECT_EQ(override_of(machine), step) << value;
    }
}

TEST(desktop_scaling, a_step_is_passed_without_reading_the_current_one) {
    test::machine_fixture machine("one_gpu_two_displays");
    // Reading the current scaling now fails with code 5. A step such as 3 still succeeds because
    // it needs no recommended step to compare with.
    machine.edit([](json& document) { document["inject"]["SPI_GETLOGICALDPIOVERRIDE"] = 5; });
    EXPECT_TRUE(set_desktop_scaling(3));
    EXPECT_EQ(override_of(machine), 3);

    test::log_capture log;
    // A percentage does need that reading, so it fails, logs one error and leaves the earlier
    // override of 3.
    EXPECT_FALSE(set_desktop_scaling(125));
    EXPECT_EQ(override_of(machine), 3);
    EXPECT_EQ(log.texts(log_level_error).size(), 1u);
}

TEST(desktop_scaling, a_refused_change_is_logged) {
    test::machine_fixture machine("one_gpu_two_displays");
    machine.edit([](json& document) { document["inject"]["SPI_SETLOGICALDPIOVERRIDE"] = 13; });
    test::log_capture log;
    EXPECT_FALSE(set_desktop_scaling(125));
    EXPECT_EQ(log.texts(log_level_error), std::vector<std::string>{std::error_code(13, std::system_category()).message()});
    EXPECT_EQ(override_of(machine), 0);
}

TEST(desktop_scaling, presets) {
    EXPECT_EQ(get_preset_resolutions("SD"), (std::vector<std::string>{"720 x 480", "720 x 576", "640 x 480"}));
    EXPECT_EQ(get_preset_resolutions("DCI-4K"), std::vector<std::string>{"4096 x 2160"});
    // A name that is no preset comes back as the only resolution, so callers can pass either form.
    EXPECT_EQ(get_preset_resolutions("1280 x 720"), std::vector<std::string>{"1280 x 720"});
    std::vector<std::string> names;
    for (const auto& [name, resolutions] : resolution_presets()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"DCI-4K", "FHD", "HD", "QHD", "SD", "UHD"}));
}

}  // namespace
}  // namespace kelm::system
