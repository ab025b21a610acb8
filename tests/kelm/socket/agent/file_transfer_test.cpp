// File transfer on one agent, without its thread: the test runs the worker by hand and plays
// the participants, either the node itself (every command runs at once) or peers whose links end
// in a TCP server of the test on loopback, which answer through the agent's command entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "kelm/crypto/file_signature.h"
#include "kelm/log_message.h"
#include "kelm/main_thread_queue.h"
#include "kelm/platform/clock.h"
#include "kelm/platform/host.h"
#include "kelm/platform/process.h"
#include "kelm/socket/agent/file_transfer_values.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/tcp_client.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/recording_process_runner.h"
#include "kelm/system/system_folders.h"
#include "kelm/timing/clock.h"
#include "tests/harness/delayed_file_stream.h"
#include "tests/kelm/crypto/test_pki.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using test::wait_until;

// The agent's own system name. A push to it makes the agent master and participant at once.
constexpr const char* own_name = "master";
// Certificate extensions for the maker: no authority of its own, but allowed to sign code.
constexpr const char* code_signing =
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=codeSigning\n";
// Names the folder of the write-error case's child run, on a full file system.
constexpr const char* full_disk_variable = "KESTRIX_TEST_FULL_DISK";

// One message from the agent, split into its type, its transfer fields and its binary part. The
// type stays -1 if parsing sets none.
struct received_command {
    int32_t type = -1;
    transfer_fields fields;
    std::string bin;
};

// A peer whose link from the agent ends in the test's server: it sees every command the agent
// sends it and answers through the agent's command entry.
class test_peer {
public:
    // Builds both ends of the link and enters the peer in the agent's system table, where a
    // transfer looks up its participants. Port 0 lets the system choose a free port, so several
    // peers can exist at once; the client asks the server which one it got.
    test_peer(kestrix& agent, const std::string& name)
        : agent_(agent), name_(name), server_(std::make_unique<tcp_server>(0)) {
        auto client = std::make_unique<tcp_client>("127.0.0.1", server_->get_listening_port(), default_delimiter, name);
        // Messages queued before the link is up are dropped.
        EXPECT_TRUE(wait_until([&] { return client->is_connected(); }));
        system_info& record = agent.get_or_add_system(name);
        record.name = name;
        record.ip = "127.0.0.1";
        record.last_seen = static_cast<int64_t>(get_time_ms());
        // Ownership passes to the agent's record; the peer keeps the server end alone, which
        // hang_up can then destroy.
        record.client = client.release();
    }

    // Everything received so far, in order.
    const std::vector<received_command>& commands() {
        // Taking messages removes them from the server, so they are collected in received_ and
        // later calls still see the whole history. The returned reference is to that growing
        // vector: a pointer to an element may dangle after the next call.
        for (const auto& message : server_->take_received_messages()) {
            received_command command;
            std::string value;
            EXPECT_TRUE(kestrix_command::parse(message.text, command.type, value, command.bin));
            command.fields = read_transfer_fields(value);
            received_.push_back(std::move(command));
        }
        return received_;
    }
    size_t count(int32_t type) {
        const auto& all = commands();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const auto& c) { return c.type == type; }));
    }
    // Waits for at least this many, because commands cross the link asynchronously. A test that
    // needs an exact number calls count() afterwards.
    bool wait_for(int32_t type, size_t count) {
        return wait_until([&] { return this->count(type) >= count; });
    }
    // Returns copies, so the result stays usable while later calls collect more messages.
    std::vector<received_command> packets() {
        std::vector<received_command> result;
        for (const auto& command : commands())
            if (command.type == command_transfer_packet) result.push_back(command);
        return result;
    }

    // Uses the id of the push that is running now, so it has to be called after start() and before
    // the push is cleared. A packet index of -1 leaves that field out, as for the acceptance and
    // the end's answer. The command runs on the calling thread, not over the link.
    void answer(int32_t type, int32_t packet_idx = -1) {
        std::string value = transfer_field_block("transfer_id", agent_.outgoing_transfer_.transfer_id) +
                            transfer_field_block("system_name", name_);
        if (packet_idx >= 0) value += transfer_field_block("packet_idx", packet_idx);
        agent_.execute_command(type, value, {});
    }
    // Offers a file as a master would.
    void offer(int32_t transfer_id, const std::string& filename) {
        // Names this peer as the master, so the agent's answers come back over this peer's link.
        agent_.execute_command(command_transfer_offer,
                               transfer_field_block("transfer_id", transfer_id) + transfer_field_block("master", name_) +
                                   transfer_field_block("filename", filename),
                               {});
    }
    // The peer's end of the link goes: the agent's link to it drops.
    void hang_up() { server_.reset(); }

private:
    kestrix& agent_;
    std::string name_;
    // Held by pointer so that hang_up can close this end while the peer object lives on.
    std::unique_ptr<tcp_server> server_;
    std::vector<received_command> received_;
};

// Gives each test an agent in a temporary working folder, with its settings and registry in a
// temporary home. start() begins a push, and run_worker() or single worker calls move it on. Some
// tests call file_transfer_step, which also serves the receiving side, and others
// file_transfer_worker, the master's part alone. The tests read the agent's private records
// directly to see its state between two calls.
class file_transfer_test : public ::testing::Test {
protected:
    // One root and one maker's certificate serve the whole suite. They are raw static pointers, so
    // TearDownTestSuite has to delete them.
    static void SetUpTestSuite() {
        pki_ = new crypto::test::test_pki;
        const auto root = pki_->make_root("root", "/CN=Kestrix Test Root");
        maker_ = new crypto::test::identity(pki_->make_certificate("maker", "/CN=QAV Software", root, code_signing));
        ASSERT_TRUE(pki_->ok());
    }
    static void TearDownTestSuite() {
        delete maker_;
        delete pki_;
    }

    void SetUp() override {
        const char* full_disk = std::getenv(full_disk_variable);
        // Received files go below the current directory, so changing it decides which file system
        // they are written to: the test's own folder, or the full one in the child run.
        ASSERT_TRUE(system::change_directory(full_disk ? full_disk : work_.path()));
        // Signatures are checked against the test's root, so the maker's count as valid. The
        // setting is process-wide and TearDown puts it back.
        crypto::set_signature_ca_file(pki_->file("root.pem"));
        // The test thread becomes the queue's owner and runs the queued work itself through
        // run_pending().
        main_thread_queue::instance().set_owner_thread();
        make_agent(runner_);
    }
    // With a recording runner, or with the system's, which runs programs.
    void make_agent(std::shared_ptr<system::process_runner> runner,
                    std::function<std::unique_ptr<system::ofile_stream_base>()> make_stream = {}) {
        // Destroys the previous agent before its successor is built, so that two never exist side
        // by side.
        agent_.reset();
        kestrix_environment environment;
        environment.make_received_file_stream = std::move(make_stream);
        // Must give the same name under which the agent's own record is entered below, or a push
        // to own_name would not find the agent itself.
        environment.computer_name = [] { return own_name; };
        environment.ask_use_installed_product = [this] { ++asked_; };
        environment.process_runner = std::move(runner);
        agent_ = std::make_unique<kestrix>(environment);
        // Puts the agent into its own table; a name without an entry there is reported as "not
        // reached".
        agent_->get_or_add_system(own_name) = agent_->self_;
    }
    void TearDown() override {
        // The agent goes first, while its folders and the signature setting still stand. The
        // directory change comes next, because work_ is removed when the fixture's members are
        // destroyed.
        agent_.reset();
        system::change_directory(previous_directory_);
        crypto::set_signature_ca_file("");
    }

    // A shell installer that records its arguments in the file "ran" of the source folder, padded
    // to the size, with the maker's signature appended when signed.
    std::string installer(size_t size, int exit_code, bool signed_by_maker) {
        // The exit line stands before the padding, so the shell stops there and never tries to run
        // the padding or the appended signature.
        std::string script = "#!/bin/sh\necho \"$@\" > '" + sources_.file("ran") + "'\nexit " +
                             std::to_string(exit_code) + "\n#";
        // The comparison keeps the unsigned subtraction from wrapping when the script is already
        // longer than the size. With the final newline, a size of 200000 gives 200001 bytes before
        // the signature.
        script += std::string(size > script.size() ? size - script.size() : 0, 'p') + "\n";
        return signed_by_maker ? pki_->sign(script, *maker_) : script;
    }
    std::string source(const std::string& name, const std::string& bytes) {
        test::write_file(sources_.file(name), bytes);
        return sources_.file(name);
    }
    // Follows the current directory at the time of the call; an empty name gives the folder
    // itself.
    static std::string imported(const std::string& name) {
        return system::get_current_directory() + "/Imported Files/" + name;
    }
    // What the recording runner was asked to run.
    std::vector<std::vector<std::string>> runs() const { return runner_->argument_lists(); }

    // Sets the path and the selection that start_file_transfer reads, then calls it. It reports
    // nothing itself: tests look at transfer_running_ to see whether the push began.
    void start(const std::string& path, const std::set<std::string>& systems) {
        agent_->transfer_file_path_ = path;
        agent_->settings_.selected_systems = systems;
        agent_->start_file_transfer();
    }
    // Runs the transfer step until the push is over and nothing is being received; false when
    // that is not so within the time.
    bool run_worker(int timeout_ms = 10000) {
        return wait_until(
            [&] {
                agent_->file_transfer_step();
                // Both halves are needed: the push can be over for the master while the receiving
                // side still has a file to finish or to delete.
                return !agent_->transfer_running_ && agent_->is_receiving_idle();
            },
            timeout_ms);
    }
    // The entries of "Imported Files", temporary ones included.
    static std::set<std::string> imported_names() {
        std::set<std::string> names;
        std::error_code error;
        // With the error code, a missing folder gives an empty set instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(imported(""), error))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The command a participant sends to refuse a transfer, or to give it up.
    void refuse_as(const std::string& participant) {
        agent_->execute_command(command_transfer_abort,
                                participant_answer_value(agent_->outgoing_transfer_.transfer_id, participant), {});
    }

    static crypto::test::test_pki* pki_;
    static crypto::test::identity* maker_;
    test::machine_fixture machine_{"one_gpu_two_displays"};
    test::temp_dir home_;
    // Declared after home_, whose path it needs; both variables keep the agent away from the
    // user's own settings.
    test::scoped_environment_variable config_home_{"XDG_CONFIG_HOME", home_.path()};
    test::scoped_environment_variable registry_{"KESTRIX_REGISTRY_DIR", home_.file("registry")};
    // Read while the fixture is constructed, before SetUp changes the directory.
    std::string previous_directory_ = system::get_current_directory();
    test::temp_dir work_;
    test::temp_dir sources_;
    int asked_ = 0;
    std::shared_ptr<system::recording_process_runner> runner_ = std::make_shared<system::recording_process_runner>();
    std::unique_ptr<kestrix> agent_;
};
crypto::test::test_pki* file_transfer_test::pki_ = nullptr;
crypto::test::identity* file_transfer_test::maker_ = nullptr;

TEST_F(file_transfer_test, sent_to_itself_a_file_lands_in_imported_files_and_only_a_signed_installer_runs) {
    struct case_t {
        const char* what;
        // What the recording runner reports for the installer. The script is not executed here, so
        // its own exit code plays no part.
        int32_t exit_status;
        bool signed_by_maker;
        bool runs;
        // How often the user is asked about the installed product: once after a run that
        // succeeded, not after a failed one or when nothing ran.
        int asks;
    };
    const case_t cases[] = {
        {"signed installer", 0, true, true, 1},
        {"signed installer that fails", 3, true, true, 0},
        {"unsigned file", 0, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new runner for each row, so that runs() does not hold the calls of the row before.
        runner_ = std::make_shared<system::recording_process_runner>(c.exit_status);
        make_agent(runner_);
        asked_ = 0;
        const std::string bytes = installer(200000, 0, c.signed_by_maker);
        test::log_capture log;
        start(source("setup.sh", bytes), {own_name});
        ASSERT_TRUE(run_worker());
        // Work queued for the main thread waits for this call; without it the question would not
        // have been counted yet.
        main_thread_queue::instance().run_pending();
        EXPECT_EQ(test::read_file(imported("setup.sh")), bytes);
        const std::vector<std::vector<std::string>> run{{imported("setup.sh"), "/S"}};
        // The received copy is run, not the source, with the one argument "/S". An unsigned file
        // leaves the list empty.
        EXPECT_EQ(runs(), c.runs ? run : decltype(run){});
        EXPECT_EQ(asked_, c.asks);
        // The end's answer is the same whatever happened to the file: the master claims no more.
        EXPECT_TRUE(log.contains(std::string("has ended: ") + own_name + " " + received_outcome, log_level_info));
        EXPECT_FALSE(log.contains(std::string(own_name) + " done"));
        std::lock_guard lock(agent_->mutex_);
        EXPECT_EQ(agent_->incoming_transfer_.transfer_id, 0);
        EXPECT_TRUE(agent_->outgoing_transfer_.participants.empty());
        // One scan of the installed products follows, not the rescans an uninstallation owes;
        // each scan sets the target workspace again.
        const auto timer_step_scans = [&] {
            // A cleared workspace that is filled again shows that the refresh really scanned.
            agent_->self_.target_workspace.clear();
            agent_->refresh_installed_products(false);
            return !agent_->self_.target_workspace.empty();
        };
        // The first step performs the one scan that is owed, and the second finds nothing left to
        // do.
        EXPECT_TRUE(timer_step_scans());
        EXPECT_FALSE(timer_step_scans());
    }
}

TEST_F(file_transfer_test, a_received_installer_runs_as_a_program_with_its_silent_switch) {
    // A null runner selects the system's own, so the script really runs and writes its arguments
    // to the file "ran".
    make_agent(nullptr);
    start(source("setup.sh", installer(100000, 0, true)), {own_name});
    ASSERT_TRUE(run_worker());
    EXPECT_EQ(test::read_file(sources_.file("ran")), "/S\n");
}

TEST_F(file_transfer_test, a_file_is_cut_into_full_packets_and_the_end_tells_its_size) {
    struct case_t {
        size_t size;
        std::vector<size_t> packets;
    };
    // The packet size is 63000 bytes. An exact multiple must not produce an empty third packet:
    // 126000 gives two full ones, and one byte more gives a third that holds just that byte.
    for (const case_t& c : {case_t{126000, {63000, 63000}}, case_t{126001, {63000, 63000, 1}}}) {
        SCOPED_TRACE(c.size);
        // Each row has a peer name of its own, because the agent's table still holds the record of
        // the row before, whose server is gone.
        test_peer peer(*agent_, "peer" + std::to_string(c.size));
        start(source("data.bin", std::string(c.size, 'd')), {"peer" + std::to_string(c.size)});
        peer.answer(command_transfer_accept);
        // Two runs are enough for the packets and the end: at most three packets fit in the
        // window, and the end is sent although no packet has been acknowledged.
        agent_->file_transfer_worker();
        agent_->file_transfer_worker();
        ASSERT_TRUE(peer.wait_for(command_transfer_end, 1));
        const auto packets = peer.packets();
        ASSERT_EQ(packets.size(), c.packets.size());
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].fields.packet_idx, static_cast<int32_t>(i));
            EXPECT_EQ(packets[i].bin.size(), c.packets[i]);
        }
        EXPECT_EQ(peer.commands().back().fields.file_size, static_cast<int64_t>(c.size));
        EXPECT_EQ(agent_->outgoing_transfer_.status_text, "Installing.");
        // The end's answer is what finishes the push; until it comes the status stays at
        // "Installing."
        peer.answer(command_transfer_end_ack);
        agent_->file_transfer_worker();
        EXPECT_FALSE(agent_->transfer_running_);
    }
}

TEST_F(file_transfer_test, the_slowest_participant_sets_the_pace_of_the_window) {
    test_peer fast(*agent_, "fast");
    test_peer slow(*agent_, "slow");
    // With 100 packets, the number sent is also the percentage in the status text.
    start(source("data.bin", std::string(100 * 63000, 'w')), {"fast", "slow"});
    agent_->file_transfer_worker();
    // No packet is read or sent before the participants have accepted.
    EXPECT_EQ(agent_->outgoing_transfer_.status_text, "Initializing transfer.");
    EXPECT_EQ(agent_->outgoing_transfer_.packet_count, 0);

    fast.answer(command_transfer_accept);
    slow.answer(command_transfer_accept);
    agent_->file_transfer_worker();
    // The window reaches 50 past the lowest acknowledged index, and with nothing acknowledged yet
    // it ends at index 50.
    EXPECT_EQ(agent_->outgoing_transfer_.packet_count, 51);  // packets 0 to 50
    EXPECT_EQ(agent_->outgoing_transfer_.status_text, "Transfer in progress : 51%");
    // Another run without an acknowledgement sends nothing more.
    agent_->file_transfer_worker();
    EXPECT_EQ(agent_->outgoing_transfer_.packet_count, 51);

    // The lower answer counts: 10 + 50 allows index 60, which makes 61 packets, although the fast
    // peer alone would allow index 100.
    fast.answer(command_transfer_packet_ack, 50);
    slow.answer(command_transfer_packet_ack, 10);
    agent_->file_transfer_worker();
    EXPECT_EQ(agent_->outgoing_transfer_.packet_count, 61);  // up to 50 beyond the slow one's 10
    for (test_peer* peer : {&fast, &slow}) {
        ASSERT_TRUE(peer->wait_for(command_transfer_packet, 61));
        EXPECT_EQ(peer->packets().back().fields.packet_idx, 60);
    }
}

TEST_F(file_transfer_test, bytes_that_hold_the_link_delimiter_arrive_whole_over_a_link) {
    const std::string delimiter = default_delimiter;
    std::string bytes;
    // The product modulo 251, a prime, goes through all values from 0 to 250, zero bytes included,
    // so the content is not plain text.
    for (int i = 0; bytes.size() < 300000; ++i) bytes += static_cast<char>(i * 7 % 251);
    // The delimiter is placed at the very start, 20 bytes before the first packet's edge at 63000,
    // twice within the second packet, and at the very end.
    for (const size_t at : {size_t{0}, size_t{62980}, size_t{100000}, size_t{100041}, bytes.size() - delimiter.size()})
        bytes.replace(at, delimiter.size(), delimiter);
    test_peer peer(*agent_, "peer");
    start(source("delimited.bin", bytes), {"peer"});
    peer.answer(command_transfer_accept);
    std::string received;
    size_t taken = 0;
    while (peer.count(command_transfer_end) == 0) {
        agent_->file_transfer_worker();
        // The link delivers later than the worker sends, so the test waits until the peer holds
        // every packet counted as sent before it takes and acknowledges them.
        ASSERT_TRUE(wait_until([&] {
            return peer.packets().size() == static_cast<size_t>(agent_->outgoing_transfer_.packet_count);
        }));
        const auto packets = peer.packets();
        for (; taken < packets.size(); ++taken) received += packets[taken].bin;
        // Indexes start at 0, so after five packets the last one is 4. With none taken yet there
        // is nothing to acknowledge.
        if (taken > 0) peer.answer(command_transfer_packet_ack, static_cast<int32_t>(taken - 1));
    }
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(peer.commands().back().fields.file_size, static_cast<int64_t>(bytes.size()));
}

TEST_F(file_transfer_test, cancel_tells_every_participant_and_the_node_deletes_its_partial_file) {
    test_peer peer(*agent_, "peer");
    start(source("big.bin", std::string(200 * 63000, 'c')), {own_name, "peer"});
    // The node accepts its own push after some steps, not at once. The peer has not accepted yet,
    // so no packet is sent meanwhile.
    ASSERT_TRUE(wait_until([&] {
        agent_->file_transfer_step();
        return agent_->outgoing_transfer_.participants[own_name] == participant_accepted;
    }));
    peer.answer(command_transfer_accept);
    agent_->file_transfer_worker();
    // The peer acknowledges nothing, so the window stops at 51 packets, or 3213000 bytes. Commands
    // to the node itself run at once, so all of them are counted already.
    ASSERT_EQ(agent_->incoming_transfer_.byte_count, 51 * 63000);
    // Kept because cancelling sets the id back to 0, while the checks below still need it.
    const int32_t transfer_id = agent_->outgoing_transfer_.transfer_id;
    // Written under a temporary name only.
    const std::string partial = ".kestrix-partial-" + std::to_string(transfer_id) + "-big.bin";
    ASSERT_TRUE(wait_until([&] { return imported_names() == std::set<std::string>{partial}; }));

    agent_->cancel_file_transfer();
    // The records are cleared when cancel returns, but the file may be deleted a little later,
    // hence the wait.
    EXPECT_TRUE(wait_until([&] { return imported_names().empty(); }));
    EXPECT_FALSE(agent_->transfer_running_);
    EXPECT_EQ(agent_->outgoing_transfer_.transfer_id, 0);
    EXPECT_EQ(agent_->incoming_transfer_.transfer_id, 0);
    ASSERT_TRUE(peer.wait_for(command_transfer_abort, 1));
    EXPECT_EQ(peer.commands().back().fields.transfer_id, transfer_id);
}

TEST_F(file_transfer_test, a_participant_that_loses_its_record_is_dropped_and_the_others_finish) {
    agent_->get_or_add_system("gone").name = "gone";  // offered, never answers
    const std::string bytes(300000, 'r');
    start(source("data.bin", bytes), {own_name, "gone"});
    agent_->file_transfer_worker();
    EXPECT_EQ(agent_->outgoing_transfer_.status_text, "Initializing transfer.");
    test::log_capture log;
    // Removes the record in the middle of the push. The worker has to notice the missing entry,
    // drop that participant and go on with the node itself, which would otherwise wait for an
    // acceptance that never comes.
    agent_->systems_.erase("gone");
    ASSERT_TRUE(run_worker());
    EXPECT_TRUE(log.contains("A client has been disconnected during file transfer.", log_level_error));
    EXPECT_EQ(test::read_file(imported("data.bin")), bytes);
}

TEST_F(file_transfer_test, a_read_error_cancels_the_transfer_instead_of_repeating_it) {
    test_peer peer(*agent_, "peer");
    std::filesystem::create_directories(sources_.file("folder"));  // opens, but no read succeeds
    start(sources_.file("folder"), {"peer"});
    ASSERT_TRUE(agent_->transfer_running_);
    peer.answer(command_transfer_accept);
    test::log_capture log;
    // One run meets the error and cancels. Leaving the push running would make each later run fail
    // on the same read.
    agent_->file_transfer_worker();
    EXPECT_FALSE(agent_->transfer_running_);
    EXPECT_TRUE(log.contains("failed: the file transfer is cancelled", log_level_error));
    ASSERT_TRUE(peer.wait_for(command_transfer_abort, 1));
    // The abort has arrived by now and the link keeps its order, so a packet sent before it would
    // have been counted.
    EXPECT_EQ(peer.count(command_transfer_packet), 0u);
}

TEST_F(file_transfer_test, an_empty_file_is_refused_and_a_missing_one_does_nothing) {
    test::log_capture log;
    start(source("empty.bin", ""), {own_name});
    // An empty file has no packet to send, so the push is not begun; the log names the reason.
    EXPECT_FALSE(agent_->transfer_running_);
    EXPECT_TRUE(log.contains("is empty: it is not transferred", log_level_warning));
    start(sources_.file("missing.bin"), {own_name});
    EXPECT_FALSE(agent_->transfer_running_);
    EXPECT_FALSE(std::filesystem::exists(imported("empty.bin")));
}

TEST_F(file_transfer_test, a_name_the_participants_would_refuse_is_not_offered_and_the_master_says_why) {
    test::log_capture log;
    start(source("tab\there.bin", "bytes"), {own_name});
    EXPECT_FALSE(agent_->transfer_running_);
    EXPECT_TRUE(log.contains("its name holds a control character", log_level_error));
    // The message reports the name without its raw tab, so the control character does not reach
    // the log.
    EXPECT_FALSE(log.contains("tab\there", log_level_error));
    // A colon without a backslash does not mark a path, so the name is kept whole.
    start(source("C:colon.bin", "bytes"), {own_name});
    EXPECT_TRUE(agent_->transfer_running_);
    EXPECT_TRUE(run_worker());
    EXPECT_EQ(test::read_file(imported("C:colon.bin")), "bytes");
}

TEST_F(file_transfer_test, a_node_that_sends_a_file_of_its_own_imported_files_to_itself_keeps_it) {
    const std::string bytes = installer(150000, 0, true);
    std::filesystem::create_directories("Imported Files");
    test::write_file(imported("setup.sh"), bytes);
    // Source and destination are the same path. As the incoming bytes go to a temporary name
    // first, the source stays readable to its end and is replaced by an equal file afterwards.
    start(imported("setup.sh"), {own_name});
    ASSERT_TRUE(run_worker());
    EXPECT_EQ(test::read_file(imported("setup.sh")), bytes);
    EXPECT_EQ(runs().size(), 1u);
}

TEST_F(file_transfer_test, offered_names_are_stored_by_their_final_component_or_refused) {
    struct case_t {
        // The name as the offer carries it. Slashes and backslashes both separate components, so
        // the Windows path is stored as "win.exe"; a name whose last component is empty or ".." is
        // refused.
        std::string filename;
        // The stranger has no record in the agent's table, so its offer is refused although the
        // file name is acceptable.
        std::string master;
        const char* stored;  // in "Imported Files"; empty when refused
    };
    const case_t cases[] = {
        {"setup.exe", own_name, "setup.exe"},
        {"../../outside.exe", own_name, "outside.exe"},
        {"C:\\installers\\win.exe", own_name, "win.exe"},
        {"..", own_name, ""},
        {"folder/", own_name, ""},
        {"C:drive.exe", own_name, "C:drive.exe"},
        {"bell\a.exe", own_name, ""},
        {"stranger.exe", "stranger", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        agent_->execute_command(command_transfer_offer,
                                transfer_field_block("transfer_id", 77) + transfer_field_block("master", c.master) +
                                    transfer_field_block("filename", c.filename),
                                {});
        const bool accepted = *c.stored != '\0';
        // An id of 0 means that nothing is being received.
        EXPECT_EQ(agent_->incoming_transfer_.transfer_id, accepted ? 77 : 0);
        if (accepted) {
            const std::set<std::string> partial{".kestrix-partial-77-" + std::string(c.stored)};
            EXPECT_TRUE(wait_until([&] { return imported_names() == partial; }));
            // Ends this transfer before the next row. One is received at a time, so the next offer
            // would be refused while this one is active.
            agent_->execute_command(command_transfer_abort, transfer_field_block("transfer_id", 77), {});
        }
    }
    // Deletions can lag behind the aborts, so the folder is checked once the receiving side is
    // idle.
    EXPECT_TRUE(wait_until([&] { return agent_->is_receiving_idle() && imported_names().empty(); }));
    EXPECT_FALSE(std::filesystem::exists(work_.file("outside.exe")));
}

TEST_F(file_transfer_test, the_end_is_sent_again_at_most_once_per_second) {
    test_peer peer(*agent_, "peer");
    // Ahead of the real clock, which the link's thread has read already.
    platform::fake_clock clock(platform::monotonic_ms() + 1000000, 0);
    start(source("small.bin", "one packet"), {"peer"});
    peer.answer(command_transfer_accept);
    // The clock stands still, so the ten runs send the packet and a single end between them.
    for (int run = 0; run < 10; ++run) agent_->file_transfer_worker();
    clock.advance_ms(999);
    agent_->file_transfer_worker();
    // This completes 1000 ms since the first end, and the next run sends the second one. The run
    // at 999 ms must send nothing.
    clock.advance_ms(1);
    agent_->file_transfer_worker();
    ASSERT_TRUE(peer.wait_for(command_transfer_end, 2));
    EXPECT_EQ(peer.count(command_transfer_end), 2u);  // what was sent before the second has arrived
}

// The node writes to a file system that is full: the file is not run, the end is still
// answered. The case runs again as a child in a mount namespace of its own with a small tmpfs.
TEST_F(file_transfer_test, a_write_error_leaves_the_file_unrun_and_the_end_answered) {
    // The variable is set in the child run alone: this branch does the actual check, and the rest
    // of the test starts that child.
    if (std::getenv(full_disk_variable)) {
        test::log_capture log;
        // The signed installer is larger than 1 MiB and cannot fit in the 256 KiB file system. The
        // source lies in another folder, so reading it is not affected.
        start(source("setup.sh", installer(1 << 20, 0, true)), {own_name});
        // Finishes because the end is answered even after a failed write; otherwise the master
        // would wait until its time limit.
        ASSERT_TRUE(run_worker());
        EXPECT_TRUE(runs().empty());
        EXPECT_TRUE(log.contains("could not be written whole", log_level_error));
        EXPECT_FALSE(std::filesystem::exists(imported("setup.sh")));
        return;
    }
    const std::string full = work_.file("full");
    std::filesystem::create_directories(full);
    platform::process_start child;
    // The shell gets the mount folder as $0 and this binary as $1. Private propagation keeps the
    // mount inside the child's namespace, and it disappears with the child.
    child.arguments = {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                       "mount -t tmpfs -o size=256k kestrix-full \"$0\" && exec \"$1\" "
                       "--gtest_filter=file_transfer_test.a_write_error_leaves_the_file_unrun_and_the_end_answered",
                       full, platform::executable_path()};
    // The child needs the ordinary environment as well, so the variable is added to a copy of it.
    child.environment = platform::environment_snapshot();
    child.environment.push_back(std::string(full_disk_variable) + "=" + full);
    // Starts at a failing value, so that a status which is never filled in cannot pass for
    // success.
    int32_t status = -1;
    ASSERT_FALSE(platform::run_process(child, status));
    EXPECT_EQ(status, 0);
}

TEST_F(file_transfer_test, every_requested_system_is_named_and_a_silent_participant_ends_the_push_after_10_s) {
    test_peer refusing(*agent_, "refusing");
    test_peer silent(*agent_, "silent");
    platform::fake_clock clock(platform::monotonic_ms() + 1000000, 0);
    // Four kinds of participant: the node itself finishes, one refuses, one accepts and then falls
    // silent, and "absent" has no record at all.
    start(source("data.bin", std::string(3 * 63000, 's')), {own_name, "refusing", "silent", "absent"});
    const std::map<std::string, std::string> offered{
        {"absent", "not reached"}, {own_name, "offered"}, {"refusing", "offered"}, {"silent", "offered"}};
    // Each requested name has an outcome from the start, even one that could not be reached.
    EXPECT_EQ(agent_->transfer_outcomes_, offered);
    refuse_as("refusing");
    silent.answer(command_transfer_accept);  // and never more
    ASSERT_TRUE(wait_until([&] {
        agent_->file_transfer_step();
        return agent_->transfer_outcomes_[own_name] == received_outcome;
    }));
    // The node itself is done, but the push stays open for the silent peer.
    EXPECT_TRUE(agent_->transfer_running_);

    test::log_capture log;
    // One millisecond past the 10 s limit. The node and the refusing peer have ended already, so
    // the time limit changes the silent one's outcome alone.
    clock.advance_ms(10001);
    agent_->file_transfer_step();
    EXPECT_FALSE(agent_->transfer_running_);
    const std::map<std::string, std::string> ended{{"absent", "not reached"},
                                                   {own_name, received_outcome},
                                                   {"refusing", "refused"},
                                                   {"silent", "dropped: it made no progress for 10 s"}};
    EXPECT_EQ(agent_->transfer_outcomes_, ended);
    EXPECT_TRUE(log.contains("disconnected during file transfer. silent: it made no progress for 10 s", log_level_error));
    EXPECT_TRUE(silent.wait_for(command_transfer_abort, 1));  // so that it drops its partial file
}

TEST_F(file_transfer_test, a_participant_whose_link_drops_is_dropped_at_once) {
    test_peer peer(*agent_, "peer");
    // 200 packets are far more than the 51 of the first window, so the push is still under way
    // when the link goes.
    start(source("data.bin", std::string(200 * 63000, 'l')), {"peer"});
    peer.answer(command_transfer_accept);
    agent_->file_transfer_worker();
    peer.hang_up();
    // The probe finds the closed link.
    ASSERT_TRUE(wait_until([&] {
        tcp_client& link = *agent_->systems_["peer"].client;
        return !link.is_connection_valid() && !link.is_connected();
    }));
    agent_->file_transfer_worker();
    // No clock is moved here: the drop comes from the state of the link, not from the time limit.
    EXPECT_EQ(agent_->transfer_outcomes_["peer"], "dropped: its link dropped");
    // With its last participant dropped, the push has nobody left to wait for and ends.
    EXPECT_TRUE(run_worker());
}

TEST_F(file_transfer_test, a_second_master_is_refused_and_a_silent_master_leaves_no_partial_file) {
    test_peer first(*agent_, "first");
    test_peer second(*agent_, "second");
    platform::fake_clock clock(platform::monotonic_ms() + 1000000, 0);
    first.offer(5, "first.bin");
    // The acceptance needs some steps. The test waits for it so that the second offer meets a
    // transfer that is established.
    ASSERT_TRUE(wait_until([&] {
        agent_->file_transfer_step();
        return first.count(command_transfer_accept) == 1;
    }));
    second.offer(6, "second.bin");
    ASSERT_TRUE(second.wait_for(command_transfer_abort, 1));
    // The refusal carries the id of the refused transfer and the name of the refusing node; the
    // other fields keep their defaults. The second master can thus match it to its own push.
    EXPECT_EQ(second.commands().back().fields, (transfer_fields{6, "", "", own_name, -1, 0}));
    // The refusal must leave the running transfer and its partial file untouched.
    EXPECT_EQ(agent_->incoming_transfer_.transfer_id, 5);
    EXPECT_EQ(imported_names(), std::set<std::string>{".kestrix-partial-5-first.bin"});

    // The participant has its own 10 s limit, so a master that falls silent cannot keep the node
    // occupied or leave its partial file behind.
    clock.advance_ms(10001);
    agent_->file_transfer_step();
    EXPECT_EQ(agent_->incoming_transfer_.transfer_id, 0);
    EXPECT_TRUE(wait_until([&] { return imported_names().empty(); }));
    ASSERT_TRUE(first.wait_for(command_transfer_abort, 1));  // it is told, should it come back
    EXPECT_EQ(first.commands().back().fields.system_name, own_name);
}

// The disk of the participant stalls: the agent's step and its command handlers go on, and each
// packet is answered once it is written.
TEST_F(file_transfer_test, a_stalled_disk_holds_neither_the_agent_nor_its_mutex) {
    // The stream's callback uses these three by reference, so no write may still be running when
    // the test returns. The last run_worker() sees to that by waiting until receiving is idle.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    // Replaces the agent by one whose received files go through a stream that waits for the
    // release.
    make_agent(runner_, [&] {
        return std::make_unique<test::delayed_file_stream>([&] {
            std::unique_lock lock(mutex);
            // Bounded: a test that fails before the release still ends.
            changed.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
        });
    });
    test_peer master(*agent_, "peer");
    master.offer(9, "slow.bin");
    // The acceptance arrives although nothing is released yet, so opening the file is not held up
    // by the callback.
    ASSERT_TRUE(wait_until([&] {
        agent_->file_transfer_step();
        return master.count(command_transfer_accept) == 1;
    }));
    const std::string value = transfer_field_block("transfer_id", 9) + transfer_field_block("packet_idx", 0);
    agent_->execute_command(command_transfer_packet, value, std::string(1000, 'p'));
    // The value still names packet 0 and gets the size appended, 1000 bytes, which equals the one
    // packet sent. Both handlers must return while that packet's write is stalled.
    agent_->execute_command(command_transfer_end, value + transfer_field_block("file_size", 1000), {});
    // These steps have to return although the write is stalled. A step that waited for the disk
    // would stand here until the 60 s bound.
    for (int step = 0; step < 10; ++step) agent_->file_transfer_step();
    // A packet is acknowledged once it is written, so the master must not have heard anything yet.
    EXPECT_EQ(master.count(command_transfer_packet_ack), 0u);
    EXPECT_FALSE(agent_->is_receiving_idle());
    EXPECT_TRUE(imported_names().count(".kestrix-partial-9-slow.bin"));
    {
        // Changed under the mutex, so the waiting thread cannot test the flag and then miss the
        // notification.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(run_worker());
    EXPECT_TRUE(master.wait_for(command_transfer_packet_ack, 1));
    EXPECT_TRUE(master.wait_for(command_transfer_end_ack, 1));
    // The temporary name is gone and the final one stands in its place, once every byte is
    // written.
    EXPECT_EQ(imported_names(), std::set<std::string>{"slow.bin"});
    EXPECT_EQ(test::read_file(imported("slow.bin")), std::string(1000, 'p'));
}

}  // namespace
}  // namespace kelm::socket
