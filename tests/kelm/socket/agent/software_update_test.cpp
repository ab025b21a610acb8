// The agent's update client on the road from a timer step to an installer, against the local
// update server: the node's state is the test's own, the controller GUI is a recorder of the
// events it would receive, and installers are signed by a CA made at run time.

#include "kelm/socket/agent/software_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "kelm/crypto/file_signature.h"
#include "kelm/directory_manager.h"
#include "kelm/log.h"
#include "kelm/main_thread_queue.h"
#include "kelm/platform/clock.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/installer_file.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/recording_process_runner.h"
#include "kelm/system/system_folders.h"
#include "tests/kelm/crypto/test_pki.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/kelm/socket/test_installer.h"
#include "tests/kelm/socket/update_test_server.h"
#include "tests/support/installed_products_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

namespace fs = std::filesystem;

// Base of the event ids. An event counts as received only when its id is this base plus the offset
// looked for, so the client and the agent under test must both be given this value.
constexpr int32_t gui_id = 7000;
// The date and the last field are fixed, so two calls with the same numbers give equal versions.
// The tests rely on that wherever a version is a key, in upgrade_path and in the server's answers.
product_version_info brell(int32_t major, int32_t minor, int32_t build) {
    return product_version_info("brell", version_number(major, minor, build), 0, timing::date_time(2024, 3, 5), "");
}

// What the controller GUI would have received, in order.
class gui_recorder {
public:
    void record(int32_t id, const std::string& text) {
        std::lock_guard lock(mutex_);
        events_.emplace_back(id, text);
    }
    // Returns a copy, so callers can walk through it while further events come in. The mutex is
    // not recursive: status_lines and has_event go through this method and must not hold the lock
    // themselves.
    std::vector<std::pair<int32_t, std::string>> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> status_lines() {
        std::vector<std::string> lines;
        for (const auto& [id, text] : events())
            if (id == gui_id + gui_event_status_message) lines.push_back(text);
        return lines;
    }
    // The text needs to be only a part of the event's text, and the empty default is found in
    // every string, so without a text any event with that offset counts. Events are never cleared
    // within a test, so a match from an earlier round of a loop counts too.
    bool has_event(int32_t offset, const std::string& text = {}) {
        for (const auto& [id, event_text] : events())
            if (id == gui_id + offset && event_text.find(text) != std::string::npos) return true;
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int32_t, std::string>> events_;
};

// Runs the update client against state the test owns. The server, the certificates and the
// installers are made once for the suite, while the downloads folder, the node's record, the
// preferences and the client are new for each test. A test usually sets the server's answers,
// calls the client directly, then drains the main thread queue until the expected event or log
// line appears.
class software_update_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new test::update_test_server;
        ASSERT_TRUE(server_->is_running());
        server_->use();
        pki_ = new crypto::test::test_pki;
        const test::installer_signer signer(*pki_);
        const crypto::test::identity& root = signer.root;
        const crypto::test::identity& maker = signer.maker;
        // Issued by the same root that becomes the CA file below, so a check of the chain alone
        // would accept this signature. The refusal has to come from who signed.
        const crypto::test::identity stranger =
            pki_->make_certificate("stranger", "/CN=Somebody Else", root, test::code_signing);
        unsigned_installer_ = new std::string(test::make_installer_program(pki_->file("")));
        signed_installer_ = new std::string(pki_->sign(*unsigned_installer_, maker));
        stranger_installer_ = new std::string(pki_->sign(*unsigned_installer_, stranger));
        signed_script_ = new std::string(pki_->sign("#!/bin/sh\nexit 0\n", maker));
        ASSERT_TRUE(pki_->ok());
        // Has to come before the installer check below, which judges the file by the CA set here.
        crypto::set_signature_ca_file(root.certificate);
        ASSERT_TRUE(is_valid_installer_file(pki_->file("installer"), false));
    }
    static void TearDownTestSuite() {
        // The CA setting and the server variable belong to the whole process, so both are undone
        // before the certificates and the server behind them are deleted.
        crypto::set_signature_ca_file("");
        ::unsetenv("KESTRIX_UPDATE_SERVER_URL");
        delete unsigned_installer_;
        delete signed_installer_;
        delete stranger_installer_;
        delete signed_script_;
        delete pki_;
        delete server_;
    }

    void SetUp() override {
        // The tests drain the queue from this thread through run_pending, so it is made the
        // queue's owner before the client can post anything.
        main_thread_queue::instance().set_owner_thread();
        // The server lives as long as the suite, so answers set by an earlier test would otherwise
        // still be given.
        server_->clear_answers();
        directory_manager::instance().set_directory(directory_manager::downloads_directory, downloads_.path());
        prefs_.frequency = 1;  // the last check is in year 1: due
        install({brell(3, 1, 0)});
        self_.target_pvi = brell(3, 1, 0);
        // The server's list of hits grows over the whole suite. Remembering its length here lets
        // new_hits and the "nothing was asked" checks look at this test's requests alone.
        first_hit_ = server_->hits().size();
        // The client works on the fixture's own mutex, record and preferences. A test can
        // therefore change self_ or prefs_ between two steps without a new client, and reads the
        // results back from the same members.
        update_ = std::make_unique<software_update>(software_update_host{
            mutex_, self_, prefs_, gui_id_, [this](int32_t id, const std::string& text) { gui_.record(id, text); }});
    }
    void TearDown() override {
        // The client goes before the queue is drained, so that it cannot post further tasks after
        // the drain.
        update_.reset();
        // Tasks still queued for the GUI hold this fixture's recorder.
        main_thread_queue::instance().run_pending();
    }

    // Replaces the installed products as a whole and groups the versions by product name: 3.1.0
    // and 3.1.5 of brell become one product with two versions, in the order given.
    void install(const std::vector<product_version_info>& versions) {
        self_.installed_products.clear();
        for (const product_version_info& version : versions) {
            installed_product& product = self_.installed_products[version.get_product_name()];
            product.name = version.get_product_name();
            product.versions.push_back(version);
        }
    }

    // The server offers `latest` for the target, with that download link.
    void offer(const product_version_info& latest, const std::string& link) {
        // The two answers have different keys: the latest version is looked up by the installed
        // 3.1.0, the link by the version offered. A test that starts from another version has to
        // set its own answers.
        server_->set_latest(brell(3, 1, 0), latest);
        server_->set_answer("download-link", latest, {200, link});
    }
    // ... and the installer behind it.
    void offer_installer(const product_version_info& latest, const std::string& installer) {
        offer(latest, server_->put_file(latest.get_installer_name(), installer));
    }

    // Drains the GUI thread's tasks until the condition holds.
    template <typename predicate>
    bool wait_for(predicate done) {
        // The condition is tested after each drain because GUI events reach the recorder through
        // queued tasks; waiting without draining would never see them. It gives up and returns
        // false after 30 seconds.
        return test::wait_until(
            [&] {
                main_thread_queue::instance().run_pending();
                return done();
            },
            30000);
    }

    // Requests since first_hit_ whose path is exactly the one given, in order of arrival. The
    // query is not part of the path, so "/latest-version" also finds questions sent with
    // parameters.
    std::vector<test::update_test_server::hit> new_hits(const std::string& path) const {
        std::vector<test::update_test_server::hit> found;
        const auto all = server_->hits();
        for (size_t i = first_hit_; i < all.size(); ++i)
            if (all[i].path == path) found.push_back(all[i]);
        return found;
    }

    // Lists whatever lies in the folder, temporary files included, so an empty set shows that
    // neither an installer nor a partial download is left.
    std::set<std::string> downloaded_files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(downloads_.path())) names.insert(entry.path().filename().string());
        return names;
    }

    // Files that fail the installer test, each with what is wrong with it.
    static std::vector<std::pair<const char*, const std::string*>> failing_installers() {
        // The table is built at each call because the pointers are null until SetUpTestSuite has
        // run.
        return {{"signed by someone else", stranger_installer_},
                {"an installer's texts, unsigned", unsigned_installer_},
                {"the maker's signature, no installer texts", signed_script_}};
    }

    // Owned by the suite: made in SetUpTestSuite and deleted in TearDownTestSuite. The server's
    // answers are the part that tests change, and SetUp clears them.
    static test::update_test_server* server_;
    static crypto::test::test_pki* pki_;
    static std::string* unsigned_installer_;
    static std::string* signed_installer_;
    static std::string* stranger_installer_;
    static std::string* signed_script_;  // the maker's signature, no installer texts

    test::temp_dir downloads_;
    std::recursive_mutex mutex_;
    system_info self_;
    software_update_preferences prefs_;
    int32_t gui_id_ = gui_id;
    gui_recorder gui_;
    size_t first_hit_ = 0;
    // Declared last and so destroyed first, before the mutex, the record and the recorder it works
    // with.
    std::unique_ptr<software_update> update_;
};
test::update_test_server* software_update_test::server_ = nullptr;
crypto::test::test_pki* software_update_test::pki_ = nullptr;
std::string* software_update_test::unsigned_installer_ = nullptr;
std::string* software_update_test::signed_installer_ = nullptr;
std::string* software_update_test::stranger_installer_ = nullptr;
std::string* software_update_test::signed_script_ = nullptr;

TEST_F(software_update_test, each_product_line_is_asked_once_from_its_lowest_version) {
    struct line_case {
        const char* name;
        std::vector<product_version_info> installed;
        std::vector<product_version_info> asked;
    };
    const line_case cases[] = {
        {"even minors of one major", {brell(3, 4, 0), brell(3, 2, 1)}, {brell(3, 2, 1)}},
        {"odd minors of two majors", {brell(4, 1, 0), brell(3, 1, 0)}, {brell(3, 1, 0), brell(4, 1, 0)}},
        {"two products", {brell(3, 1, 0), product_version_info("demo", version_number(1, 1, 0), 0, {}, "")},
         {brell(3, 1, 0), product_version_info("demo", version_number(1, 1, 0), 0, {}, "")}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        self_.installed_products.clear();
        // All versions go under one key, even those of two products, so the lines must be told
        // apart by the versions themselves and not by the key of the map.
        for (const product_version_info& version : c.installed)
            self_.installed_products["brell or demo"].versions.push_back(version);
        // Moves the mark forward, so the count below covers this case's questions and not those of
        // the cases before it.
        first_hit_ = server_->hits().size();
        update_->check_for_updates(0);
        const auto hits = new_hits("/latest-version");
        ASSERT_EQ(hits.size(), c.asked.size());
        upgrade_path_map expected;
        for (size_t i = 0; i < hits.size(); ++i) {
            // Compared position by position, so the order of the questions is checked as well as
            // their content.
            EXPECT_EQ(hits[i].unsealed, c.asked[i].to_json_string());
            // Unknown to the server: each version maps to itself.
            expected.emplace(c.asked[i], c.asked[i]);
        }
        EXPECT_EQ(self_.upgrade_path, expected);
    }
}

TEST_F(software_update_test, a_latest_version_whose_installer_name_leaves_the_downloads_folder_is_refused) {
    // The last field becomes part of the installer's name, which would then lead out of the
    // downloads folder. The answer is dropped: 3.1.0 stays mapped to itself, and no link is
    // requested for it.
    const product_version_info escaping("brell", version_number(3, 1, 5), 0, {}, "x/../../../escaped");
    server_->set_latest(brell(3, 1, 0), escaping);
    const test::log_capture log;
    update_->timer_step();
    EXPECT_EQ(self_.upgrade_path.at(brell(3, 1, 0)), brell(3, 1, 0));
    EXPECT_TRUE(log.contains("is no plain file name", log_level_warning));
    EXPECT_TRUE(new_hits("/download-link").empty());
}

// By its date the check would be due, so it is the disabled preference that holds it back.
// last_check must keep its default, or a check that never ran would count as done.
TEST_F(software_update_test, a_check_that_is_not_due_asks_nothing) {
    prefs_.enabled = false;
    update_->check_for_updates(1);
    update_->timer_step();
    EXPECT_TRUE(server_->hits().size() == first_hit_);
    EXPECT_EQ(prefs_.last_check, timing::date_time());
}

TEST_F(software_update_test, an_answer_equal_to_the_installed_version_leads_nowhere) {
    server_->set_latest(brell(3, 1, 0), brell(3, 1, 0));
    update_->timer_step();
    EXPECT_EQ(self_.upgrade_path.at(brell(3, 1, 0)), brell(3, 1, 0));
    // An entry that maps a version to itself records that the question was answered, but it is no
    // upgrade target, so neither a link nor a file is requested.
    EXPECT_FALSE(self_.has_upgrade_target(brell(3, 1, 0)));
    EXPECT_TRUE(new_hits("/download-link").empty());
    EXPECT_TRUE(downloaded_files().empty());
    // The check ran, so the last check time is renewed.
    EXPECT_GT(prefs_.last_check, timing::date_time(2020, 1, 1));
}

// Goes the whole way for each update action. Actions 0 and 1 end with the message that the
// installer is ready, action 2 with the installation event that carries its path.
TEST_F(software_update_test, timer_step_downloads_validates_and_offers_the_installer) {
    for (const int32_t action : {0, 1, 2}) {
        SCOPED_TRACE(action);
        // Builds 5, 6 and 7 give each round an installer name of its own. The recorder keeps the
        // events of earlier rounds, so with one shared name a wait could be met by an old message.
        const product_version_info latest = brell(3, 1, 5 + action);
        offer_installer(latest, *signed_installer_);
        // Sets last_check back to its default, so the check is due again although the round before
        // has just renewed it.
        prefs_ = software_update_preferences{};
        prefs_.frequency = 1;
        prefs_.update_action = action;
        const std::string final_path = downloads_.file(latest.get_installer_name());
        update_->timer_step();
        const std::string ready = "The installer : " + final_path + " has been downloaded and is ready to install.";
        ASSERT_TRUE(wait_for([&] {
            return action == 2 ? gui_.has_event(gui_event_install_update, final_path)
                               : gui_.has_event(gui_event_status_message, ready);
        }));
        EXPECT_EQ(test::read_file(final_path), *signed_installer_);
        EXPECT_TRUE(gui_.has_event(gui_event_status_message, "An update for brell_v_3_1_0_show is available."));
        EXPECT_TRUE(gui_.has_event(gui_event_update_display));
        EXPECT_TRUE(gui_.has_event(gui_event_status_message, "Downloading update : "));
        // Depends on action 2 coming last in the loop: its installation event stays in the
        // recorder and would make this fail for any round after it.
        EXPECT_EQ(gui_.has_event(gui_event_install_update), action == 2);
        // With the finished installer gone, anything still in the folder would be the temporary
        // file of the download.
        fs::remove(final_path);
        EXPECT_TRUE(downloaded_files().empty()) << "a temporary file was left";
    }
}

TEST_F(software_update_test, progress_is_shown_at_most_once_a_second) {
    const product_version_info latest = brell(3, 1, 9);
    // The 20 million extra bytes make the transfer long enough for many progress calls. They also
    // follow the signed content, so the file fails validation, and that message marks the end of
    // the transfer.
    offer_installer(latest, *signed_installer_ + std::string(20'000'000, 'p'));
    // A clock that stands still: every progress call of the transfer falls in one second.
    const platform::fake_clock clock(10'000'000, 1'700'000'000'000);
    update_->timer_step();
    ASSERT_TRUE(wait_for([&] { return gui_.has_event(gui_event_status_message, "failed validation"); }));
    size_t progress_lines = 0;
    for (const std::string& line : gui_.status_lines()) progress_lines += line.starts_with("Downloading update : ");
    EXPECT_EQ(progress_lines, 1u);
}

// With upgrade_path filled in by hand, no check is needed. A valid installer already lies under
// its final name, so the client goes straight to the ready message without even asking for the
// link.
TEST_F(software_update_test, an_installer_already_downloaded_is_used_without_a_request) {
    const product_version_info latest = brell(3, 1, 5);
    self_.upgrade_path = {{brell(3, 1, 0), latest}};
    test::write_file(downloads_.file(latest.get_installer_name()), *signed_installer_);
    ASSERT_TRUE(update_->is_installer_downloaded(latest));
    const test::log_capture log;
    update_->on_update_available(brell(3, 1, 0));
    EXPECT_TRUE(wait_for([&] { return gui_.has_event(gui_event_status_message, "ready to install"); }));
    EXPECT_TRUE(log.contains("Using previously downloaded installer file " + latest.get_installer_name(),
                             log_level_info));
    EXPECT_EQ(server_->hits().size(), first_hit_);
}

TEST_F(software_update_test, a_file_at_the_installers_name_that_fails_the_test_is_downloaded_anew) {
    int32_t build = 5;
    for (const auto& [name, kept] : failing_installers()) {
        SCOPED_TRACE(name);
        // Builds 6, 7 and 8 keep the cases apart: each has its own path in the events and its own
        // file on the server, so the count of one download below holds per case without moving
        // first_hit_.
        const product_version_info latest = brell(3, 1, ++build);
        self_.upgrade_path = {{brell(3, 1, 0), latest}};
        offer_installer(latest, *signed_installer_);
        const std::string path = downloads_.file(latest.get_installer_name());
        test::write_file(path, *kept);
        const test::log_capture log;
        update_->on_update_available(brell(3, 1, 0));
        ASSERT_TRUE(wait_for([&] { return gui_.has_event(gui_event_status_message, path + " has been downloaded"); }));
        EXPECT_TRUE(log.contains(path + " is no signed installer: it is deleted and downloaded anew", log_level_warning));
        EXPECT_EQ(test::read_file(path), *signed_installer_);
        EXPECT_EQ(new_hits("/files/" + latest.get_installer_name()).size(), 1u);
    }
}

// Three ways to have no target: 3.1.5 is installed beside 3.1.0, 3.1.0 maps to itself, or the
// entry leads to 4.1.0, which is another line. Since nothing may happen in any of them, one check
// after the loop covers all three.
TEST_F(software_update_test, nothing_follows_when_no_newer_version_is_to_be_had) {
    struct quiet_case {
        const char* name;
        std::vector<product_version_info> installed;
        upgrade_path_map path;
    };
    const quiet_case cases[] = {
        {"the newer version is installed already", {brell(3, 1, 0), brell(3, 1, 5)}, {{brell(3, 1, 0), brell(3, 1, 5)}}},
        {"no entry is newer", {brell(3, 1, 0)}, {{brell(3, 1, 0), brell(3, 1, 0)}}},
        {"another product is newer", {brell(3, 1, 0)}, {{brell(3, 1, 0), brell(4, 1, 0)}}},
    };
    for (const quiet_case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.installed);
        self_.upgrade_path = c.path;
        update_->on_update_available(brell(3, 1, 0));
    }
    // Runs whatever was queued before the recorder is read; otherwise an unwanted event could
    // still be waiting unseen.
    main_thread_queue::instance().run_pending();
    EXPECT_TRUE(gui_.events().empty());
    EXPECT_EQ(server_->hits().size(), first_hit_);
}

TEST_F(software_update_test, a_download_that_fails_validation_leaves_no_file) {
    int32_t build = 5;
    for (const auto& [name, installer] : failing_installers()) {
        SCOPED_TRACE(name);
        const product_version_info latest = brell(3, 1, ++build);
        offer_installer(latest, *installer);
        prefs_ = software_update_preferences{};
        prefs_.frequency = 1;
        // Made anew for each case, so the wait below can only be met by the failure of this case's
        // download.
        const test::log_capture log;
        update_->timer_step();
        const std::string text = "The downloaded file failed validation and was removed.";
        ASSERT_TRUE(wait_for([&] { return log.contains("Download failed with status : " + text + "[-1]", log_level_error); }));
        EXPECT_TRUE(wait_for([&] { return gui_.has_event(gui_event_status_message, text); }));
        // Looks at the whole folder, so the rejected file may remain neither under its temporary
        // name nor under the installer's name.
        EXPECT_TRUE(downloaded_files().empty());
        EXPECT_FALSE(gui_.has_event(gui_event_status_message, "ready to install"));
    }
}

TEST_F(software_update_test, an_empty_download_link_stops_before_any_file) {
    const product_version_info latest = brell(3, 1, 5);
    offer(latest, "");
    const test::log_capture log;
    update_->timer_step();
    // One drain is enough: the link is asked for within timer_step, so the error is already queued
    // when that call returns.
    main_thread_queue::instance().run_pending();
    const std::string text = "Could not obtain a URL for : " + latest.get_installer_name();
    EXPECT_TRUE(gui_.has_event(gui_event_status_message, "Error : " + text));
    EXPECT_TRUE(log.contains(text, log_level_error));
    EXPECT_TRUE(downloaded_files().empty());
    EXPECT_TRUE(new_hits("/files/" + latest.get_installer_name()).empty());
}

TEST_F(software_update_test, an_unreachable_server_is_reported_before_the_download) {
    // A port that was just found free has no listener, so the connection fails at once instead of
    // running into a time-out.
    const std::string closed = "https://127.0.0.1:" + std::to_string(test::free_port(platform::socket_type::stream));
    ::setenv("KESTRIX_UPDATE_SERVER_URL", closed.c_str(), 1);
    const test::log_capture log;
    // The client was made in SetUp, before the variable changed, so the address must be read
    // during this call. The variable is put back right afterwards because later requests use it
    // too.
    update_->download_update(brell(3, 1, 5));
    ::setenv("KESTRIX_UPDATE_SERVER_URL", server_->base_url().c_str(), 1);
    main_thread_queue::instance().run_pending();
    const std::string text = "Cannot reach remote site : " + closed + ". Check your internet connection?";
    EXPECT_TRUE(gui_.has_event(gui_event_status_message, "Warning : " + text));
    EXPECT_TRUE(log.contains(text, log_level_warning));
    // The link is asked all the same, and fails.
    EXPECT_TRUE(gui_.has_event(gui_event_status_message, "Error : Could not obtain a URL"));
}

// A node whose server does not answer, with its timer stepping every 10 s through a simulated day.
TEST_F(software_update_test, an_unanswered_check_is_tried_again_once_an_hour) {
    constexpr int64_t step_ms = 10000;
    constexpr int64_t hour_ms = 3600000;
    // 24 * 3600000 / 10000 = 8640 steps, which is 360 steps to the hour.
    constexpr int64_t steps_a_day = 24 * hour_ms / step_ms;
    // Replaces the real clock, so the two simulated days take no waiting; time passes only through
    // advance_ms in the loops.
    platform::fake_clock clock(10'000'000, 1'700'000'000'000);
    const auto attempts = [&](const std::string& path) { return new_hits(path).size(); };

    ::setenv("KESTRIX_UPDATE_SERVER_URL", (server_->base_url() + "/missing").c_str(), 1);
    for (int64_t i = 0; i < steps_a_day; ++i, clock.advance_ms(step_ms)) update_->timer_step();
    // One try at the first step and then one an hour gives 24 in a day. Trying at each step would
    // give 8640.
    EXPECT_EQ(attempts("/missing"), 24u);
    EXPECT_EQ(attempts("/latest-version"), 0u);
    EXPECT_EQ(prefs_.last_check, timing::date_time()) << "renewed although no check ran";

    // Back online: the next try comes at the hour, and once the check has run the next is a day away.
    ::setenv("KESTRIX_UPDATE_SERVER_URL", server_->base_url().c_str(), 1);
    for (int64_t i = 0; i < steps_a_day; ++i, clock.advance_ms(step_ms)) update_->timer_step();
    // Each try first requests the server's base address, here "/", and then asks its question. The
    // check that succeeds renews last_check, so the rest of the day brings no second pair.
    EXPECT_EQ(attempts("/"), 1u);
    EXPECT_EQ(attempts("/latest-version"), 1u);
    EXPECT_GT(prefs_.last_check, timing::date_time(2020, 1, 1));
}

TEST_F(software_update_test, stopping_during_a_check_cancels_its_requests) {
    // This answer keeps the question open, so stop() arrives while the client is still waiting for
    // it.
    server_->set_answer("latest-version", brell(3, 1, 0), {200, "", {}, true});
    const upgrade_path_map held{{brell(3, 1, 0), brell(3, 1, 4)}};
    self_.upgrade_path = held;
    const test::log_capture log;
    // timer_step does not return before its check ends, so it runs on a thread of its own while
    // the test calls stop(). The join comes before self_ and prefs_ are read, which makes reading
    // them without the lock possible.
    std::thread step([&] { update_->timer_step(); });
    ASSERT_TRUE(test::wait_until([&] { return !new_hits("/latest-version").empty(); }, 30000));
    update_->stop();
    step.join();
    EXPECT_TRUE(log.contains("cancelled", log_level_info));
    EXPECT_FALSE(log.contains("Timeout was reached"));
    EXPECT_FALSE(log.contains("Query latest version"));
    // The check did not end: nothing of it is kept.
    EXPECT_EQ(self_.upgrade_path, held);
    EXPECT_EQ(prefs_.last_check, timing::date_time());
    // A stopped client stays stopped: the check is still due, yet the one request for "/" remains
    // the one from the first step.
    update_->timer_step();
    EXPECT_EQ(new_hits("/").size(), 1u);
}

TEST_F(software_update_test, a_stalled_download_ends_by_time_out_and_leaves_nothing) {
    const product_version_info latest = brell(3, 1, 5);
    // The link leads to a path of the test server that accepts the request and does not complete
    // it, so only the client's own time-out can end the download. That has to happen within the 30
    // seconds of wait_for.
    offer(latest, "{base}/stall");
    const test::log_capture log;
    update_->timer_step();
    ASSERT_TRUE(wait_for([&] { return log.contains("Download failed with status : ", log_level_error); }));
    EXPECT_TRUE(downloaded_files().empty());
}

TEST_F(software_update_test, stopping_during_a_download_cancels_it) {
    const product_version_info latest = brell(3, 1, 5);
    server_->set_answer("download-link", latest, {200, "{base}/stall"});
    update_->download_update(latest);
    ASSERT_TRUE(wait_for([&] { return !new_hits("/stall").empty(); }));
    // The folder is checked right after this line, so the destructor must both cancel the transfer
    // and wait until its temporary file is gone.
    update_.reset();
    EXPECT_TRUE(downloaded_files().empty());
}

// What the agent of this machine needs around it: a simulated machine, a home folder that is also
// the current one ("Imported Files" lies there), and installed brell 5.3.1 and 5.3.4 (one product
// line) and cinder 2.1.0 (another).
class agent_surroundings {
public:
    agent_surroundings() {
        // The members are initialized before this body runs, so previous_folder_ already holds the
        // folder to return to.
        EXPECT_TRUE(system::change_directory(home_.path()));
        for (const char* file : {"brell531/bin64/brell_v_5_3_1_show_x64.exe",
                                 "brell534/bin64/brell_v_5_3_4_show_x64.exe", "cinder/bin64/cinder_v_2_1_0_lab_x64.exe"})
            registry_.add_file(file);
    }
    // Leaves the home folder before the members are destroyed, so the temporary folder is no
    // longer the current one when it is removed.
    ~agent_surroundings() { system::change_directory(previous_folder_); }
    agent_surroundings(const agent_surroundings&) = delete;
    agent_surroundings& operator=(const agent_surroundings&) = delete;

    const std::string& home() const { return home_.path(); }

    static kestrix_environment environment() {
        kestrix_environment environment;
        // Free ports keep the agent clear of any other program that listens on this machine.
        environment.ports.command = test::free_port(platform::socket_type::stream);
        environment.ports.discovery = test::free_port(platform::socket_type::datagram);
        environment.computer_name = [] { return std::string("updater"); };
        return environment;
    }

    // The GUI panel attached, and a daily check due at the first timer step.
    static void attach_gui(kestrix& agent, int32_t update_action) {
        std::lock_guard lock(agent.mutex_);
        // Enters the node into its own table under the name that environment() reports. The two
        // names must agree, because the installation test sends the installer to the node itself.
        agent.get_or_add_system("updater") = agent.self_;
        agent.gui_id_ = gui_id;
        agent.settings_.update_prefs.frequency = 1;
        agent.settings_.update_prefs.update_action = update_action;
    }

private:
    const test::machine_fixture machine_{"one_gpu_two_displays"};
    // Must stay ahead of config_home_, which takes its path. Destruction runs in reverse, so the
    // variable is restored before the folder disappears.
    const test::temp_dir home_;
    const test::scoped_environment_variable config_home_{"XDG_CONFIG_HOME", home_.path()};
    const std::string previous_folder_ = system::get_current_directory();
    const test::installed_products_fixture registry_{"installed_products_scan"};
};

// The lower of the two installed brell versions and so the one the question starts from; an answer
// stored for 5.3.4 would never be asked for.
const product_version_info brell_531("brell", {5, 3, 1}, 0, {}, "");

// The test plays the controller GUI: its answer to the installation event is the remote
// installation of the file, here to the node itself.
TEST_F(software_update_test, the_agent_timer_takes_an_update_to_its_installation) {
    const agent_surroundings surroundings;
    const product_version_info latest("brell", {5, 3, 9}, 0, {}, "");
    server_->set_latest(brell_531, latest);
    server_->set_answer("download-link", latest,
                        {200, server_->put_file(latest.get_installer_name(), *signed_installer_)});

    kestrix_environment environment = agent_surroundings::environment();
    // Records the command lines instead of starting programs, so the test can read what would have
    // been installed. It is shared because both the agent and the test use it.
    const auto runner = std::make_shared<system::recording_process_runner>();
    environment.process_runner = runner;
    // The callback has to be in the environment before the agent exists, so it reaches the agent
    // through this pointer. The pointer must be set before start(), when events can begin to
    // arrive.
    kestrix* installer_gui = nullptr;
    environment.dispatch_gui_event = [&](int32_t id, const std::string& text) {
        gui_.record(id, text);
        if (id != gui_id + gui_event_install_update) return;
        std::lock_guard lock(installer_gui->mutex_);
        installer_gui->transfer_file_path_ = text;
        installer_gui->start_file_transfer();
    };
    kestrix agent(environment);
    installer_gui = &agent;
    agent_surroundings::attach_gui(agent, 2);
    agent.start();
    const std::string received = surroundings.home() + "/Imported Files/" + latest.get_installer_name();
    const std::vector<std::vector<std::string>> installation{{received, "/S"}};
    // Compares the complete list, so exactly one program may have been started: the copy in
    // "Imported Files" with "/S", not the file in the downloads folder.
    ASSERT_TRUE(wait_for([&] { return runner->argument_lists() == installation; }))
        << testing::PrintToString(gui_.status_lines());
    EXPECT_TRUE(gui_.has_event(gui_event_install_update, downloads_.file(latest.get_installer_name())));
    EXPECT_EQ(test::read_file(received), *signed_installer_);
    // brell 5.3.1 and 5.3.4 are one product line; cinder is another.
    EXPECT_EQ(new_hits("/latest-version").size(), 2u);
    {
        // The agent is still running, so its record and settings are read under its lock.
        std::lock_guard lock(agent.mutex_);
        EXPECT_EQ(agent.self_.upgrade_path.at(brell_531), latest);
        EXPECT_GT(agent.settings_.update_prefs.last_check, timing::date_time(2020, 1, 1));
    }
}

// Without the cancel, the agent would wait for the question's time-out before it is gone.
TEST_F(software_update_test, stopping_the_agent_during_a_check_cancels_the_question) {
    const agent_surroundings surroundings;
    server_->set_answer("latest-version", brell_531, {200, "", {}, true});
    const test::log_capture log;
    // Held by pointer so that the test can destroy the agent while its question is still open.
    auto agent = std::make_unique<kestrix>(agent_surroundings::environment());
    agent_surroundings::attach_gui(*agent, 1);
    agent->start();
    ASSERT_TRUE(wait_for([&] { return !new_hits("/latest-version").empty(); }));
    agent.reset();
    EXPECT_TRUE(log.contains("/latest-version?egg=", log_level_info));
    EXPECT_TRUE(log.contains("cancelled", log_level_info));
    EXPECT_FALSE(log.contains("Timeout was reached"));
}

// No download was started, so the progress call belongs to nothing; the non-zero result is what
// tells the transfer to stop.
TEST_F(software_update_test, progress_without_a_pending_download_stops_the_transfer) {
    EXPECT_NE(update_->on_progress(100, 10), 0);
}

TEST_F(software_update_test, temporary_names_are_random_and_end_in_the_installer_name) {
    const product_version_info version = brell(3, 1, 5);
    const std::string folder = downloads_.path() + "/";
    const std::string name = version.get_installer_name();
    // Checks the form folder + 16 letters or digits + installer name, and returns the 16
    // characters so that two paths can be compared.
    const auto prefix_of = [&](const std::string& path) {
        EXPECT_EQ(path.size(), folder.size() + 16 + name.size()) << path;
        EXPECT_TRUE(path.starts_with(folder) && path.ends_with(name)) << path;
        const std::string prefix = path.substr(folder.size(), 16);
        EXPECT_TRUE(std::all_of(prefix.begin(), prefix.end(), [](unsigned char c) { return std::isalnum(c); }))
            << prefix;
        return prefix;
    };
    // Both calls are for the same version, so only the random part can make the names differ. The
    // final path below has no such part.
    EXPECT_NE(prefix_of(temporary_download_path(version)), prefix_of(temporary_download_path(version)));
    EXPECT_EQ(installer_download_path(version), folder + name);
}

}  // namespace
}  // namespace kelm::socket
