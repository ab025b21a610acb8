// The Software Update page against the local update server: Check now, Download and Install as
// the operator works them, with the status line and the update state the page shows, up to the
// installer's transfer to the selected system.

#include <filesystem>
#include <memory>

#include "kelm/crypto/file_signature.h"
#include "kelm/directory_manager.h"
#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/main_thread_queue.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/software_update.h"
#include "kelm/socket/gui/controller_gui_items.h"
#include "kelm/socket/installer_file.h"
#include "kelm/string_utils.h"
#include "tests/kelm/socket/gui/controller_gui_fixture.h"
#include "tests/kelm/socket/test_installer.h"
#include "tests/kelm/socket/update_test_server.h"

namespace kelm::socket {
namespace {

using namespace gui_test;

// Drives the update page through real GUI events while a signed installer is served by a test
// server shared by the whole suite. Before each test the fixture seeds the agent with one
// installed product at 3.1.0 and no known upgrade, so a later change on the page comes from the
// check the test sends. Replies arrive asynchronously, so the tests poll the labels through
// wait_for(), which also runs the GUI thread's queue. brell() builds versions that differ only in
// their last number: brell(0) is 3.1.0 and brell(2) is 3.1.2.
product_version_info brell(int32_t build) {
    return product_version_info("brell", version_number(3, 1, build), 0, timing::date_time(2024, 3, 5), "");
}

class update_actions_test : public controller_gui_test {
protected:
    // Runs once for the suite. An ASSERT that fails here returns at once, so the server is put to
    // use only when it is running.
    static void SetUpTestSuite() {
        pki_ = new crypto::test::test_pki;
        const test::installer_signer signer(*pki_);
        installer_ = new std::string(pki_->sign(test::make_installer_program(pki_->file("")), signer.maker));
        ASSERT_TRUE(pki_->ok());
        // The installer is signed by the signer's maker, so the matching root has to be the
        // configured CA before a test downloads it.
        crypto::set_signature_ca_file(signer.root.certificate);
        server_ = std::make_unique<test::update_test_server>();
        ASSERT_TRUE(server_->is_running());
        server_->use();
    }
    // The members are static and outlive each test, so they are released here; the CA setting is
    // cleared before the keys behind it are deleted.
    static void TearDownTestSuite() {
        crypto::set_signature_ca_file("");
        ::unsetenv("KESTRIX_UPDATE_SERVER_URL");
        server_.reset();
        delete installer_;
        delete pki_;
    }

    void SetUp() override {
        controller_gui_test::SetUp();
        main_thread_queue::instance().set_owner_thread();
        // The server is shared, so answers set by an earlier test are dropped before this one
        // starts.
        server_->clear_answers();
        directory_manager::instance().set_directory(directory_manager::downloads_directory, downloads_.path());
        create();
        // Held to the end of SetUp, so the agent's other threads cannot see a half-filled state.
        std::lock_guard lock(agent_.mutex_);
        installed_product& product = agent_.self_.installed_products["brell"];
        product.name = "brell";
        product.versions = {brell(0)};
        agent_.self_.target_pvi = brell(0);
        agent_.self_.target_valid = true;
        agent_.self_.target_runs_latest_installed = true;
        // With no upgrade entry for the target, the page starts out saying that the latest version
        // is selected, which both tests check first.
        agent_.self_.upgrade_path.clear();
        // Assigned only after the fields above are filled; an earlier assignment would leave the
        // entry for this system without the product and target.
        agent_.get_or_add_system(own_name) = agent_.self_;
        agent_.settings_.selected_systems = {own_name};
    }
    void TearDown() override {
        // Tasks still queued by the test run while the GUI they were queued for exists, ahead of
        // the base fixture's teardown.
        main_thread_queue::instance().run_pending();
        controller_gui_test::TearDown();
    }

    // Frames of the application: the GUI thread's tasks, then the panels' update.
    bool wait_for(const std::function<bool()>& done) {
        // Each poll does one frame's work before asking done(), so a condition sees labels that
        // already reflect the tasks just run. Without run_pending() here, results posted to the
        // GUI thread would stay in the queue and the wait would run out.
        return test::wait_until(
            [&] {
                main_thread_queue::instance().run_pending();
                ui().process_events();
                gui_.update_gui();
                return done();
            },
            30000);
    }

    // A missing label gives "(none)", so a comparison fails with a readable text instead of
    // dereferencing null.
    std::string text(int32_t offset) {
        auto* found = find<velg::label>(offset, velg::type_id::label);
        return found ? found->get_label() : "(none)";
    }
    // Needs the page with the button to be open, because the lookup result is used directly.
    bool enabled(int32_t offset) { return find<velg::button>(offset, velg::type_id::button)->is_enabled(); }

    static std::unique_ptr<test::update_test_server> server_;
    static crypto::test::test_pki* pki_;
    static std::string* installer_;
    // A fresh folder for each test, since the test framework builds a new fixture object every
    // time; no installer is left over from an earlier test.
    test::temp_dir downloads_;
};
std::unique_ptr<test::update_test_server> update_actions_test::server_;
crypto::test::test_pki* update_actions_test::pki_ = nullptr;
std::string* update_actions_test::installer_ = nullptr;

TEST_F(update_actions_test, check_now_download_and_install_show_their_progress_on_the_page) {
    // The server reports 3.1.2 as the newest version for an installed 3.1.0.
    server_->set_latest(brell(0), brell(2));
    // The download link is asked for the new version; the answer is status 200 with what
    // put_file() returned for the signed installer.
    server_->set_answer("download-link", brell(2), {200, server_->put_file(brell(2).get_installer_name(), *installer_)});
    send(gui_offset::configure, 3);
    ASSERT_EQ(text(gui_offset::update_state_label), "The latest available version is selected.");
    // Nothing to download yet: the button becomes usable only after the check below has been
    // answered.
    ASSERT_FALSE(enabled(gui_offset::download_update));

    send(gui_offset::check_now);
    ASSERT_TRUE(wait_for([&] { return text(gui_offset::update_state_label) == "An update is available for download."; }));
    EXPECT_TRUE(wait_for([&] { return text(gui_offset::status_label) == "An update is available for download."; }));
    EXPECT_TRUE(enabled(gui_offset::download_update));
    // Knowing of an update is not enough to install it; the installer has to be downloaded first.
    EXPECT_FALSE(enabled(gui_offset::install_update));

    send(gui_offset::download_update);
    ASSERT_NE(open_box(), nullptr);
    // The question names the version being updated, 3.1.0, and not the 3.1.2 that will be fetched.
    EXPECT_EQ(open_box()->get_text(), "You are about to download an update for brell_v_3_1_0_show");
    answer(vk_return);
    // The file is expected in this test's downloads folder under the installer name of the new
    // version.
    const std::string installer = downloads_.file(brell(2).get_installer_name());
    ASSERT_TRUE(wait_for([&] {
        return text(gui_offset::status_label) ==
               "The installer : " + installer + " has been downloaded and is ready to install.";
    }));
    EXPECT_EQ(test::read_file(installer), *installer_);
    // Refreshed directly, so that the Install button's state can be checked on the next line
    // without polling.
    gui_.refresh_gui(false);
    EXPECT_TRUE(enabled(gui_offset::install_update));

    recording_peer& peer = add_peer("node-b");
    // The selection moves from this system to the peer, so the installer has to be sent over the
    // connection instead of staying local.
    select({"node-b"});
    send(gui_offset::install_update);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(), "An update for brell_v_3_1_0_show is ready to install.");
    answer(vk_return);
    // The status line shows the installer's file name without its extension.
    EXPECT_EQ(text(gui_offset::status_label), "Installing update " + string_utils::remove_extension(brell(2).get_installer_name()));
    const std::vector<received> offered = peer.commands(1);
    ASSERT_FALSE(offered.empty());
    // The first command the peer receives must be the offer, and its value must carry the
    // installer's file name.
    EXPECT_EQ(offered[0].type, command_transfer_offer);
    EXPECT_NE(offered[0].value.find(brell(2).get_installer_name()), std::string::npos) << offered[0].value;
}

// Unanswered questions leave every version mapped to itself: that is no news that nothing newer
// exists, and the page must not say so.
TEST_F(update_actions_test, a_failed_check_takes_the_tick_away_and_says_so_until_a_check_is_answered) {
    send(gui_offset::configure, 3);
    ASSERT_EQ(text(gui_offset::update_state_label), "The latest available version is selected.");
    // Looked up once and kept: the same button is checked after the failed check and again after
    // the answered one.
    auto* icon = find<velg::button>(gui_offset::update_state_icon, velg::type_id::button);
    ASSERT_NE(icon, nullptr);
    {
        // Points the check at a local port where no server is expected, only for this block; the
        // shared server is reached again once the block ends.
        test::scoped_environment_variable nowhere{"KESTRIX_UPDATE_SERVER_URL", "https://127.0.0.1:9/"};
        test::log_capture log;
        send(gui_offset::check_now);
        EXPECT_TRUE(wait_for([&] {
            // The status line puts "Error : " in front of the text, while the state label checked
            // further down shows the text alone.
            return text(gui_offset::status_label) == std::string("Error : ") + controller_items::update_check_failed_text;
        })) << text(gui_offset::status_label);
        EXPECT_TRUE(log.contains("Cannot reach remote site", log_level_warning));
        EXPECT_TRUE(wait_for(
            [&] { return text(gui_offset::update_state_label) == controller_items::update_check_failed_text; }))
            << text(gui_offset::update_state_label);
        EXPECT_NE(icon->get_skin_type(), controller_items::element_valid);
    }
    // The installed version is returned as its own latest, so the same mapping that a failed check
    // leaves now counts as an answer.
    server_->set_latest(brell(0), brell(0));  // answered: nothing newer
    send(gui_offset::check_now);
    EXPECT_TRUE(wait_for([&] { return text(gui_offset::status_label) == "The latest available version is selected."; }))
        << text(gui_offset::status_label);
    EXPECT_TRUE(
        wait_for([&] { return text(gui_offset::update_state_label) == "The latest available version is selected."; }));
    EXPECT_EQ(icon->get_skin_type(), controller_items::element_valid);
}

}  // namespace
}  // namespace kelm::socket
