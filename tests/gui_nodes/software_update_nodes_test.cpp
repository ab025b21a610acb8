// The Software Update page of a real GUI node against the local update server, which runs in that
// node's namespace: Check now, Download and Install clicked as the operator works them, with the
// texts of the status line; the installer downloaded goes to the selected node, which runs it.
// Screenshots land in screenshots/gui_nodes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kelm/platform/process.h"
#include "kelm/product_version_info.h"
#include "tests/harness/gui_nodes.h"
#include "tests/kelm/crypto/test_pki.h"
#include "tests/kelm/socket/installer_programs.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/kelm/socket/test_installer.h"
#include "tests/kelm/socket/update_test_server.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kelm::test::gui_nodes;
using kelm::test::wait_until;
constexpr auto tag = &gui_nodes::entry;

const fs::path screenshots = fs::current_path() / "screenshots" / "gui_nodes";

kelm::product_version_info brell(int32_t build) {
    return kelm::product_version_info("brell", kelm::version_number(3, 1, build), 0,
                                      kelm::timing::date_time(2024, 3, 5), "");
}

// The first node has brell 3.1.0 installed and asks the update server in its namespace only when
// told to; it shows the second node selected and itself not.
class software_update_nodes_test : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(screenshots);
        ASSERT_TRUE(pki_.ok());
        ASSERT_TRUE(nodes_.is_ready());
        ASSERT_TRUE(server_.is_running());
        install_brell_on_first_node();
        // The update client takes the server's public key from the node's folder.
        fs::create_directories(nodes_.network().file_path(0, "public_keys"));
        fs::copy_file(server_.key_folder() + "/127.0.0.1-public.pem",
                      nodes_.network().file_path(0, "public_keys/127.0.0.1-public.pem"));
    }

    void install_brell_on_first_node() {
        const std::string install = nodes_.network().file_path(0, "brell310");
        fs::create_directories(install + "/bin64");
        kelm::test::write_file(install + "/bin64/brell_v_3_1_0_show_x64.exe", "x");
        fs::create_directories(nodes_.network().file_path(0, "registry"));
        kelm::test::write_file(nodes_.network().file_path(0, "registry/HKEY_CURRENT_USER.json"),
                               "{\"Software\\\\QAV\\\\software\\\\brell\\\\versions\\\\brell_v_3_1_0_show\": "
                               "{\"InstallDir\": \"" + install + "\"}}\n");
    }

    void start_both() {
        ASSERT_TRUE(nodes_.start(1)) << nodes_.network().log_text(1);
        const std::string no_automatic_check =
            tag("update_prefs", "<software_update_preferences>\n" + tag("p0", "-1") + tag("p1", "1") +
                                    tag("p2", "0") + "</software_update_preferences>");
        const std::string configuration = "<nm>\n" + tag("sys_select_iter", "node1") + no_automatic_check + "</nm>\n";
        ASSERT_TRUE(nodes_.start(0, configuration,
                                 {"KESTRIX_UPDATE_SERVER_URL=" + server_.base_url(),
                                  "KESTRIX_HTTPS_CA_FILE=" + server_.ca_path()}))
            << nodes_.network().log_text(0);
        ASSERT_TRUE(nodes_.unselect_itself(0)) << nodes_.network().file_text(0, "qav_kestrix.config");
        const std::string link = "Starting TCP client (anonymous) [" + kelm::test::node_network::address(1) + ":";
        ASSERT_TRUE(wait_until([&] { return logged(link); }, 60000)) << nodes_.network().log_text(0);
    }

    bool logged(const std::string& text) { return nodes_.network().log_text(0).find(text) != std::string::npos; }

    kelm::test::x11_window& panel() { return nodes_.window(0); }
    void shoot(const std::string& name) {
        EXPECT_GT(panel().screenshot((screenshots / (name + ".png")).string()), 1000) << name;
    }
    // A point of the System Configuration dialog, from the main window's middle.
    void click(int x, int y) {
        const auto size = panel().size();
        panel().click_at(size.width / 2 + x, size.height / 2 + y);
    }
    // Does the action and waits until a small patch around the point (given from the window's
    // middle) shows its outcome: other pixels than before, unchanged over a few frames. False
    // after 30 s.
    bool act(const std::function<void()>& action, int x, int y) {
        const auto size = panel().size();
        const int left = size.width / 2 + x - 12;
        const int top = size.height / 2 + y - 4;
        const std::vector<uint8_t> before = panel().area(left, top, 24, 8).rgb;
        action();
        std::vector<uint8_t> after;
        return panel().settled_area(left, top, 24, 8, after, std::chrono::seconds(30), &before);
    }

    kelm::crypto::test::test_pki pki_;
    const kelm::test::installer_signer signer_{pki_};
    kelm::test::scoped_environment_variable signature_roots_{"KESTRIX_SIGNATURE_CA_FILE", signer_.root.certificate};
    gui_nodes nodes_{2};
    // In the first node's namespace, on its loopback: the address its certificate and key name.
    kelm::test::update_test_server server_{[this](const std::vector<std::string>& arguments) {
        return nodes_.network().start_in(0, arguments, kelm::platform::environment_snapshot());
    }};
};

TEST_F(software_update_nodes_test, check_now_download_and_install_update_the_selected_node) {
    const std::string installer_name = brell(2).get_installer_name();
    const std::string installer =
        pki_.sign(kelm::test::installer_program(kelm::test::fake_installer_binary()), signer_.maker);
    server_.set_latest(brell(0), brell(2));
    server_.set_answer("download-link", brell(2), {200, server_.put_file(installer_name, installer)});
    start_both();

    // Alt+C opens the dialog, its title bar over the panel.
    ASSERT_TRUE(act([&] { panel().press_with(XK_Alt_L, XK_c); }, 0, -227));
    ASSERT_TRUE(act([&] { click(-11, -197); }, -113, -40));  // the "Software Update" tab shows "Check now"
    shoot("software_update_page");

    click(-113, -40);  // Check now
    EXPECT_TRUE(wait_until([&] { return logged("An update is available for download."); }, 60000))
        << nodes_.network().log_text(0);
    shoot("software_update_checked");

    // The questions show over the middle of the dialog.
    ASSERT_TRUE(act([&] { click(-19, -40); }, 0, 0));  // Download
    shoot("software_update_download_question");
    ASSERT_TRUE(act([&] { panel().input().tap(XK_Return); }, 0, 0));  // Download
    const std::string downloaded = nodes_.network().file_path(0, "downloads/" + installer_name);
    EXPECT_TRUE(wait_until([&] { return logged(installer_name + " has been downloaded and is ready to install."); },
                           60000))
        << nodes_.network().log_text(0);
    EXPECT_EQ(kelm::test::read_file(downloaded), installer);
    shoot("software_update_downloaded");

    ASSERT_TRUE(act([&] { click(73, -40); }, 0, 0));  // Install
    shoot("software_update_install_question");
    ASSERT_TRUE(act([&] { panel().input().tap(XK_Return); }, 0, 0));  // Install
    EXPECT_TRUE(wait_until([&] { return logged("Installing update " + fs::path(installer_name).stem().string()); },
                           30000))
        << nodes_.network().log_text(0);
    const std::string ran = nodes_.network().file_path(1, "Imported Files/" + installer_name + ".ran");
    EXPECT_TRUE(wait_until([&] { return fs::exists(ran); }, 60000)) << nodes_.network().log_text(1);
    shoot("software_update_installed");
    EXPECT_EQ(kelm::test::read_file(ran), "Installer 1\n/S\n") << "run as an installer, silently";
    EXPECT_FALSE(fs::exists(nodes_.network().file_path(0, "Imported Files/" + installer_name + ".ran")))
        << "not selected";
}

// The server knows no brell: its question goes unanswered, and the page says so rather than show
// the tick of a version that is the latest.
TEST_F(software_update_nodes_test, a_failed_check_says_so_and_shows_no_tick) {
    start_both();
    ASSERT_TRUE(act([&] { panel().press_with(XK_Alt_L, XK_c); }, 0, -227));
    ASSERT_TRUE(act([&] { click(-11, -197); }, -113, -40));
    shoot("software_update_before_failed_check");
    click(-113, -40);  // Check now
    EXPECT_TRUE(wait_until([&] { return logged("Error : The last update check failed"); }, 60000))
        << nodes_.network().log_text(0);
    EXPECT_TRUE(logged("Query latest version for version"));
    EXPECT_FALSE(logged("The latest available version is selected."));
    shoot("software_update_check_failed");
}

}  // namespace
