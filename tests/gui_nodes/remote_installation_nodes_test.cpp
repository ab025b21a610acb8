// Remote installation and uninstallation between two real GUI nodes: the first chooses an
// installer signed by the maker in its Remote Installation dialog and sends it to the second,
// which runs it; then it uninstalls a product version from the second. Only the keyboard and
// the pointer drive the first node; screenshots land in screenshots/gui_nodes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kelm/socket/agent/file_transfer_record.h"
#include "tests/harness/gui_nodes.h"
#include "tests/kelm/crypto/test_pki.h"
#include "tests/kelm/socket/installer_programs.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kelm::test::gui_nodes;
using kelm::test::wait_until;

const fs::path screenshots = fs::current_path() / "screenshots" / "gui_nodes";
// The first node's word for the second once it answered the end: the answer carries no result.
const std::string received_by_node1 = std::string("node1 ") + kelm::socket::received_outcome;
constexpr const char* code_signing =
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n";

// Two nodes sharing one registry of installed products and trusting one signing root; the first
// shows the second selected and itself not.
class remote_installation_nodes_test : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(screenshots);
        ASSERT_TRUE(pki_.ok());
        ASSERT_TRUE(nodes_.is_ready());
    }

    void start_both() {
        ASSERT_TRUE(nodes_.start(1)) << nodes_.network().log_text(1);
        ASSERT_TRUE(nodes_.start(0, gui_nodes::selecting({"node1"}))) << nodes_.network().log_text(0);
        ASSERT_TRUE(nodes_.unselect_itself(0)) << nodes_.network().file_text(0, "qav_kestrix.config");
        // The first node knows the second once it has a link to it.
        const std::string link = "Starting TCP client (anonymous) [" + kelm::test::node_network::address(1) + ":";
        ASSERT_TRUE(wait_until([&] { return nodes_.network().log_text(0).find(link) != std::string::npos; }, 60000))
            << nodes_.network().log_text(0);
    }

    // The installer waits in the first node's downloads folder, where its dialog starts; the
    // first node chooses it and installs it on the second, by keyboard and pointer.
    void install_from_first_node(const std::string& installer, const std::string& shots) {
        fs::create_directories(nodes_.network().file_path(0, "downloads"));
        kelm::test::write_file(nodes_.network().file_path(0, "downloads/setup.exe"), installer);
        start_both();

        panel().press_with(XK_Alt_L, XK_i);
        shoot(shots + "_opened");
        // "..." sits right of the installer's name, just above the dialog's middle.
        const auto size = panel().size();
        panel().click_at(size.width / 2 + 121, size.height / 2 - 7);
        shoot(shots + "_installer_dialog");
        // The file dialog opens centred at its first size: the file's row, then "Select Installer".
        panel().click_at(size.width / 2 - 102, size.height / 2 - 124);
        panel().click_at(size.width / 2 + 173, size.height / 2 + 178);
        shoot(shots + "_installer_chosen");
        panel().input().tap(XK_Return);  // Install
        shoot(shots + "_confirmation");
        panel().input().tap(XK_Return);  // Yes
        shoot(shots + "_transfer");  // the second node's Status shows how the transfer stands
    }

    bool logged(size_t node, const std::string& text) {
        return nodes_.network().log_text(node).find(text) != std::string::npos;
    }

    kelm::test::x11_window& panel() { return nodes_.window(0); }
    void shoot(const std::string& name) {
        EXPECT_GT(panel().screenshot((screenshots / (name + ".png")).string()), 1000) << name;
    }

    kelm::crypto::test::test_pki pki_;
    const kelm::crypto::test::identity root_ = pki_.make_root("root", "/CN=Kestrix Test Root");
    const kelm::crypto::test::identity maker_ =
        pki_.make_certificate("maker", "/CN=QAV Software", root_, code_signing);
    kelm::test::temp_dir registry_folder_;
    kelm::test::scoped_environment_variable registry_{"KESTRIX_REGISTRY_DIR", registry_folder_.path()};
    kelm::test::scoped_environment_variable signature_roots_{"KESTRIX_SIGNATURE_CA_FILE", root_.certificate};
    gui_nodes nodes_{2};
};

TEST_F(remote_installation_nodes_test, a_node_installs_a_signed_installer_on_the_selected_node) {
    install_from_first_node(pki_.sign(kelm::test::installer_program(kelm::test::fake_installer_binary()), maker_),
                            "remote_installation");

    const std::string ran = nodes_.network().file_path(1, "Imported Files/setup.exe.ran");
    EXPECT_TRUE(wait_until([&] { return fs::exists(ran); }, 60000)) << nodes_.network().log_text(1);
    shoot("remote_installation_done");
    EXPECT_EQ(kelm::test::read_file(ran), "Installer 1\n/S\n") << "run as an installer, silently";
    EXPECT_FALSE(fs::exists(nodes_.network().file_path(0, "Imported Files/setup.exe.ran"))) << "not selected";
    EXPECT_TRUE(wait_until([&] { return logged(0, "The file transfer of") && logged(0, received_by_node1); }, 30000))
        << nodes_.network().log_text(0);
}

// The second node refuses an installer without the maker's signature: the first, which hears no
// result, never says it was done.
TEST_F(remote_installation_nodes_test, an_installer_refused_by_the_selected_node_is_never_told_as_done) {
    install_from_first_node(kelm::test::installer_program(kelm::test::fake_installer_binary()),
                            "remote_installation_unsigned");

    EXPECT_TRUE(wait_until([&] { return logged(1, "is no installer signed by the maker: it is not run."); }, 60000))
        << nodes_.network().log_text(1);
    EXPECT_TRUE(wait_until([&] { return logged(0, "The file transfer of") && logged(0, received_by_node1); }, 60000))
        << nodes_.network().log_text(0);
    shoot("remote_installation_unsigned_refused");
    EXPECT_FALSE(fs::exists(nodes_.network().file_path(1, "Imported Files/setup.exe.ran")));
    EXPECT_FALSE(logged(0, "node1 done"));
}

TEST_F(remote_installation_nodes_test, a_node_uninstalls_the_chosen_version_from_the_selected_node) {
    // Both nodes have brell 5.3.4 installed; its uninstaller notes the host it runs on.
    const std::string install = registry_folder_.file("brell534");
    const std::string record = registry_folder_.file("uninstalled");
    const std::string uninstaller = registry_folder_.file("uninstall.sh");
    fs::create_directories(install + "/bin64");
    kelm::test::write_file(install + "/bin64/brell_v_5_3_4_show_x64.exe", "x");
    kelm::test::write_file(uninstaller, "#!/bin/sh\necho \"$(hostname) $*\" >> '" + record + "'\n");
    fs::permissions(uninstaller, fs::perms::owner_exec, fs::perm_options::add);
    kelm::test::write_file(registry_folder_.file("HKEY_CURRENT_USER.json"),
                           "{\"Software\\\\QAV\\\\software\\\\brell\\\\versions\\\\brell_v_5_3_4_show\": "
                           "{\"InstallDir\": \"" + install + "\", \"UninstallPath\": \"" + uninstaller + "\"}}\n");
    start_both();

    panel().press_with(XK_Alt_L, XK_u);
    shoot("remote_uninstallation_opened");
    panel().input().tap(XK_Return);  // Uninstall
    shoot("remote_uninstallation_confirmation");
    panel().input().tap(XK_Return);  // Yes
    // The shell makes the file before it writes the line: wait for the whole line.
    std::string ran;
    EXPECT_TRUE(wait_until([&] { return (ran = kelm::test::read_file(record)).ends_with('\n'); }, 60000))
        << nodes_.network().log_text(1);
    EXPECT_EQ(ran, "node1 /S\n") << "only the selected node ran it";
}

}  // namespace
