#include "kelm/socket/installed_products_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "kelm/system/installed_products.h"
#include "tests/support/installed_products_fixture.h"

namespace kelm::socket {
namespace {

product_version_info version(const std::string& name, version_number number, int32_t flags = 0) {
    return product_version_info(name, number, flags, timing::date_time(), "");
}

// brell: one version registered for the user, one for the machine, projects tour and alpha (and a
// hidden folder and a file); cinder: a lab version and no projects folder; aurora: registered
// without versions; the agent's own product, installed.
class installed_products_scan_test : public testing::Test {
protected:
    void SetUp() override {
        for (const char* file :
             {"brell531/bin64/brell_v_5_3_1_show_x64.exe", "brell534/bin64/brell_v_5_3_4_show_x64.exe",
              "kestrix/bin64/QAV Kestrix_v_1_1_0_show_x64.exe", "cinder/bin64/cinder_v_2_1_0_lab_x64.exe",
              "brell_projects/tour/show.xml", "brell_projects/alpha/show.xml", "brell_projects/.hidden/x",
              "brell_projects/notes.txt", "aurora_projects/first/show.xml"})
            registry_.add_file(file);
    }

    static installed_product_map expected() {
        installed_product_map products;
        products["brell"] = {"brell", {version("brell", {5, 3, 1}), version("brell", {5, 3, 4})}, {"alpha", "tour"},
                             "brell"};
        products["cinder"] = {"cinder", {version("cinder", {2, 1, 0}, product_flag_lab)}, {}, "cinder"};
        return products;
    }

    test::installed_products_fixture registry_{"installed_products_scan"};
};

TEST_F(installed_products_scan_test, lists_each_installed_product_once_without_the_agents_own) {
    ASSERT_FALSE(system::find_installed_versions(agent_product_name).empty());  // it is installed
    EXPECT_EQ(scan_installed_products(), expected());
}

TEST_F(installed_products_scan_test, the_workspace_is_the_targets_current_project_or_default) {
    EXPECT_EQ(find_target_workspace(version("brell", {5, 3, 1})), "tour");
    EXPECT_EQ(find_target_workspace(version("brell", {0, 0, 0})), "default");
    EXPECT_EQ(find_target_workspace(version("cinder", {2, 1, 0}, product_flag_lab)), "default");
}

TEST_F(installed_products_scan_test, a_refresh_stores_only_news_unless_forced) {
    std::recursive_mutex mutex;
    system_info self;
    self.target_pvi = version("brell", {5, 3, 1});
    bool dirty = false;
    int32_t rescans = 0;
    bool gui_dirty = false;

    // Not dirty, not forced: nothing is scanned or set.
    EXPECT_FALSE(refresh_installed_products(false, mutex, self, dirty, rescans, gui_dirty));
    EXPECT_TRUE(self.installed_products.empty());
    EXPECT_EQ(self.target_workspace, "");
    EXPECT_FALSE(gui_dirty);

    // Forced: stored even when the same.
    EXPECT_TRUE(refresh_installed_products(true, mutex, self, dirty, rescans, gui_dirty));
    EXPECT_EQ(self.installed_products, expected());
    EXPECT_EQ(self.target_workspace, "tour");
    EXPECT_TRUE(gui_dirty);
    gui_dirty = false;
    EXPECT_TRUE(refresh_installed_products(true, mutex, self, dirty, rescans, gui_dirty));
    EXPECT_TRUE(gui_dirty);

    // Dirty, same counts but other version numbers held: kept, and not news.
    installed_product_map held = expected();
    held["brell"].versions[1] = version("brell", {5, 3, 9});
    self.installed_products = held;
    self.target_workspace.clear();
    gui_dirty = false;
    dirty = true;
    EXPECT_FALSE(refresh_installed_products(false, mutex, self, dirty, rescans, gui_dirty));
    EXPECT_EQ(self.installed_products, held);
    EXPECT_EQ(self.target_workspace, "tour");
    EXPECT_FALSE(dirty);
    EXPECT_FALSE(gui_dirty);
}

// An uninstaller that returns before it has finished: the timer's steps scan on until the
// products change, and give up after a bounded number of scans.
TEST_F(installed_products_scan_test, a_change_of_the_software_is_scanned_for_until_it_shows) {
    std::recursive_mutex mutex;
    system_info self;
    self.installed_products = scan_installed_products();
    bool dirty = true;
    int32_t rescans = 0;
    bool gui_dirty = false;
    // Each scan sets the workspace again.
    const auto step_scans = [&] {
        self.target_workspace.clear();
        refresh_installed_products(false, mutex, self, dirty, rescans, gui_dirty);
        return !self.target_workspace.empty();
    };
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(step_scans()) << i;
    EXPECT_FALSE(gui_dirty);

    // The uninstaller finishes: cinder's last version goes.
    std::filesystem::remove(registry_.install_root() + "/cinder/bin64/cinder_v_2_1_0_lab_x64.exe");
    EXPECT_TRUE(refresh_installed_products(false, mutex, self, dirty, rescans, gui_dirty));
    EXPECT_EQ(self.installed_products.count("cinder"), 0u);
    EXPECT_TRUE(gui_dirty);
    EXPECT_FALSE(step_scans());

    // Nothing ever changes: the scans stop after the limit.
    dirty = true;
    for (int32_t i = 0; i < installed_products_rescan_limit; ++i) ASSERT_TRUE(step_scans()) << i;
    EXPECT_FALSE(step_scans());
}

// The 500 ms timer and the GUI refresh at once, while the agent reads its record under its mutex.
TEST_F(installed_products_scan_test, refreshes_on_several_threads_share_the_record_under_the_agent_mutex) {
    std::recursive_mutex mutex;
    system_info self;
    self.target_pvi = version("brell", {5, 3, 1});
    bool dirty = true;
    int32_t rescans = 0;
    bool gui_dirty = false;
    {
        std::vector<std::jthread> threads;
        for (const bool force : {false, true})
            threads.emplace_back([&, force] {
                for (int i = 0; i < 5; ++i) {
                    refresh_installed_products(force, mutex, self, dirty, rescans, gui_dirty);
                    const std::lock_guard lock(mutex);
                    dirty = true;
                }
            });
        for (int i = 0; i < 50; ++i) {
            const std::lock_guard lock(mutex);
            EXPECT_TRUE(self.installed_products.empty() || self.installed_products == expected());
        }
    }
    EXPECT_EQ(self.installed_products, expected());
    EXPECT_EQ(self.target_workspace, "tour");
    EXPECT_TRUE(gui_dirty);
}

TEST(installed_products_differ, counts_and_names_tell_but_version_numbers_do_not) {
    const installed_product_map base{{"a", {"a", {version("a", {1, 1, 0})}, {}, "a"}},
                                     {"b", {"b", {version("b", {1, 1, 0})}, {}, "b"}}};
    EXPECT_FALSE(installed_products_differ(base, base));
    installed_product_map other = base;
    other["a"].versions[0] = version("a", {9, 9, 9});
    other["a"].projects = {"p"};
    EXPECT_FALSE(installed_products_differ(base, other));
    other["a"].versions.push_back(version("a", {1, 3, 0}));
    EXPECT_TRUE(installed_products_differ(base, other));
    other = base;
    other.erase("b");
    EXPECT_TRUE(installed_products_differ(base, other));
    other["c"] = base.at("b");
    EXPECT_TRUE(installed_products_differ(base, other));
}

}  // namespace
}  // namespace kelm::socket
