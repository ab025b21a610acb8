#pragma once
// The node agent: one object per process. It announces the node once per second, keeps the table
// of every system it hears of with one TCP link to each, and executes the commands that peers and
// the node's own GUI send it. Its thread runs a step every 10 ms, or sooner when a command
// arrives; one recursive mutex, the agent mutex, guards its state, and every command handler and every reader of that state takes it.
//
// Lock order: the agent mutex first, then a client's, the TCP server's or the adapter manager's
// locks; nothing here takes the agent mutex while holding one of those.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelm/invalid_id.h"
#include "kelm/platform/process.h"
#include "kelm/signal.h"
#include "kelm/socket/adapters.h"
#include "kelm/socket/agent_configuration.h"
#include "kelm/socket/peer_allow_list.h"
#include "kelm/socket/agent/file_transfer_record.h"
#include "kelm/socket/agent/file_transfer_values.h"
#include "kelm/socket/agent/kestrix_environment.h"
#include "kelm/socket/agent/received_file_writer.h"
#include "kelm/socket/agent/software_update.h"
#include "kelm/socket/agent/system_name_order.h"
#include "kelm/socket/datagram_readiness.h"
#include "kelm/socket/socket_udp.h"
#include "kelm/socket/system_info.h"
#include "kelm/socket/tcp_server.h"
#include "kelm/system/display/mosaic_control.h"
#include "kelm/system/ifile_stream.h"
#include "kelm/system/ofile_stream.h"
#include "kelm/threading/stoppable_task.h"
#include "kelm/threading/thread.h"
#include "kelm/timing/timer.h"

namespace kelm::socket {

inline constexpr size_t ident_overlay_count = 32;
// A system not heard from for this long is dropped; until then its name stays at its address.
inline constexpr uint64_t silence_limit_ms = 5000;

class kestrix : public threading::thread {
public:
    using system_table = std::map<std::string, system_info, system_name_order>;

    // Builds the node's own record (named after the computer, lower-cased, with the installed
    // products and the first installed version as target) and its display control; no thread
    // runs yet.
    explicit kestrix(kestrix_environment environment = {});
    // Waits for a running step to end, stops the timers and retires every peer link.
    ~kestrix() override;

    // Honours the start-up delay when the start-up shortcut exists (blocking the caller for it),
    // opens the server and the discovery socket, selects the network and starts the thread and
    // the timers. Called once.
    void start();

    // The configuration file's content, under the agent mutex. Reading, before start, also
    // enters the node's own record into the table.
    void write_configuration(std::ostream& stream);
    void read_configuration(std::istream& stream);

    // Whether, and after how many ms, the application launches the target after start; under
    // the agent mutex, since command 10 may rewrite both meanwhile.
    bool get_auto_run_local_target();
    int64_t get_auto_run_local_target_timeout();
    // Takes a version as the node's target; false, and nothing changed, for a record without one.
    bool set_local_target_pvi(const product_version_info& version);

    // The configured network (0: the default adapter's).
    uint32_t get_network_id();
    void set_network_id(uint32_t id);
    // A copy: command 22 may replace the address as soon as the agent mutex is free.
    std::string get_multicast_address();
    void set_multicast_address(const std::string& address);

    // Selects the adapter on the network, else the default adapter, and returns the network id
    // of the adapter in use afterwards. The id becomes the configured network either way, so a
    // network that is not up yet is tried again at each adapter check; with 0 (none configured)
    // the default adapter's network becomes the configured one, and configuration_changed_ is
    // emitted so that it is saved.
    uint32_t select_network(uint32_t network_id);
    // Switches announcements between broadcast and multicast on the adapter; returns the flag.
    bool configure_discovery_socket(bool multicast, Socket::Adapter& adapter);
    // This node's own multicast choice and group, put to work on the adapter in use at once.
    void apply_discovery_settings();

    // Sends to the system's link, or executes at once (on the calling thread) when the record is
    // the node's own; nothing for any other record.
    void send_command_to_system(const system_info& system, int32_t type, const std::string& value,
                                const std::string& bin);
    // send_command_to_system for every selected name that names a known system.
    void send_command_to_selected_systems(int32_t type, const std::string& value);
    // Executes one command here, under the agent mutex; types without a handler do nothing.
    void execute_command(int32_t type, const std::string& value, const std::string& bin);
    // Queues an encoded command on the system's link, or decodes and executes it here. A link
    // takes the text over, uncopied.
    void execute_serialized_command(const system_info& system, std::string text);

    // The record under that name, inserted empty when absent. Under the agent mutex.
    system_info& get_or_add_system(const std::string& name);

    // Whether the thread's loop runs.
    bool is_running() const { return running_.load(); }

    // Scans the installed products again; unless forced, only while they are marked dirty.
    void refresh_installed_products(bool force);

    // Where the agent starts programs: the environment's runner, else the system's.
    system::process_runner& get_process_runner();
    // Writes the text as the private command file "launch_admin.conf" and has a new copy of the
    // program run it with administrator rights and open its GUI, once this process has ended; then
    // ends this process at once. Returns only on failure: false, logged.
    bool relaunch_with_admin_commands(const std::string& text);

    // The node's display control, with the agent's callbacks installed: the display windows
    // reach the local displays and the other systems through it.
    system::mosaic_control& get_mosaic_control() { return mosaic_control_; }

    // The local target application and the machine (kestrix_target.cpp, kestrix_target_settings.cpp).
    // Whether a process runs under the file name of the identity the target reported last; hands
    // out the identity and an open handle. Forgets the identity when none runs.
    bool is_target_running(std::string& identity, platform::process_handle& process);
    // Starts the installed target version with its arguments and the network's "-subnet", unless
    // a process of its executable's name runs already.
    void launch_target();
    // launch_target on the agent's auto-run thread, after the delay and a wait of at most 20 s
    // for the network; stopping the agent ends the waits.
    void launch_target_async(int64_t delay_ms);
    // Asks the target to quit; check_target_quit asks again each second and kills it once the
    // quit time-out has passed. True when it is gone.
    void quit_target();
    bool check_target_quit();
    // Terminates the target's process, when its executable is one of the target product's
    // installed versions or the one it was started from, and waits for its end (10 s at most).
    // True when no target runs any more; false when the kill was refused or the process lives on.
    bool kill_target();
    // Command 10, and the value the GUI's check boxes and the node's time-outs make of it.
    void apply_start_options(const std::string& value);
    void send_start_options();
    // Commands 3 and 19: by display name; a project name is cleaned of characters that paths and
    // command lines do not take.
    void set_target_product(const std::string& display_name);
    void set_target_project(const std::string& name);
    // Edits the GUI's argument line (settings_.target_arguments): see edit_target_arguments.
    void set_target_argument(const std::string& option, const std::optional<std::string>& value, bool enabled);
    // Command 4: runs the uninstaller of the installed version of that display name silently.
    void uninstall_product_version(const std::string& display_name);
    void hide_taskbar();
    void show_taskbar();

    // File transfer (kestrix_file_transfer.cpp, kestrix_file_receive.cpp). Start offers
    // transfer_file_path_ to the selected systems; nothing happens for a file that cannot be
    // opened, and an empty one is refused with a log line. Cancel tells every participant to drop
    // its partial file. The worker drops the participants that left or stalled and sends the next
    // packets, the end or finishes. The transfer step, run by every agent step, answers for what
    // the received-file writer has done and runs the worker while transfer_running_ is set.
    void start_file_transfer();
    void cancel_file_transfer();
    void file_transfer_worker();
    void file_transfer_step();
    // No received file is being written, finished or run.
    bool is_receiving_idle();
    // The update check, download and installation of this node.
    software_update& get_software_update() { return *software_update_; }

    // Emitted, under the agent mutex, after each command that changes a persisted setting.
    signal<> configuration_changed_;
    std::recursive_mutex mutex_;

    // State the GUI reads under the agent mutex.
    int32_t gui_id_ = invalid_id;
    bool gui_dirty_ = true;
    bool systems_changed_ = true;
    bool configuration_saved_ = true;
    bool installed_products_dirty_ = false;
    int32_t installed_products_rescans_left_ = 0;
    bool adapter_selected_ = false;
    Socket::Adapter adapter_;
    system_info self_;
    system_table systems_;
    // The persisted settings beside those of self_, the controller GUI's argument line and
    // start-option check boxes among them. kx_network_id is the configured network, which the
    // adapter in use (adapter_) may stand in for while that network is down.
    agent_settings settings_;
    // The GUI's choices that are not saved: the project its Apply sends (empty: a new one), and
    // the versions chosen for uninstallation, the current one at the front.
    std::string target_project_;
    recent_product_list recent_uninstall_products_;
    // The file the operator chose to send, and the transfers this node masters and receives.
    std::string transfer_file_path_;
    bool transfer_running_ = false;
    file_transfer_record outgoing_transfer_;
    file_transfer_record incoming_transfer_;
    // Every system the last push was asked for, and how it stands there: "offered", "receiving",
    // received_outcome, "refused", "dropped: " and why, or "not reached". Kept after the push has ended.
    std::map<std::string, std::string> transfer_outcomes_;

protected:
    void on_thread_start() override {}
    void run(void* argument) override;

private:
    // The thread's own start stays inside the agent: callers start the agent, not its thread.
    using threading::thread::start;

    void kestrix_step();
    // Until the next step: 10 ms, or 1 ms once a command has arrived or while received packets
    // are being written.
    void pause_after_step();
    void check_network_adapter();
    // select_network without the emission; true when the default's network became configured.
    bool choose_network(uint32_t network_id);
    // Drops the systems not heard from for more than 5000 ms, and those whose idle link fails
    // its keep-alive probe.
    void expire_systems();
    // The TCP server tells the known systems' connections from strangers' by these addresses:
    // handed over when they have changed, or to a new server.
    void share_known_systems_with_server();
    void retire_client(system_info& system);
    // A system joined or left the table: the GUI rebuilds it (and is told at once).
    void mark_systems_changed();

    void send_system_info();
    void receive_system_info();
    // One announcement datagram; false when nothing more is waiting.
    bool receive_one_announcement();
    // The record an announcement datagram carries; false for any other datagram and for a record
    // without a name or an address.
    static bool read_announcement(const std::string& datagram, system_info& record);
    // Drops the kept announcements of addresses that no system of the table has any more.
    void forget_stored_announcements_of_gone_systems();
    void store_announcement(system_info received);
    // A peer repeats its record every second: when the repeated record from the sender is the
    // table's entry as it stands, only the time it was seen is renewed, without the copies a
    // change takes. False when the full path must take it.
    bool renew_unchanged_entry(system_info& repeated, const std::string& sender);
    // Whether a record of a known name may take the table's entry: it comes from the address
    // the name has, or the name has been silent for the silence limit. The node's own name only
    // ever comes from its own address.
    bool may_take_entry(const system_info& received);
    // A link to the address; none for an address the peer list does not admit.
    tcp_client* open_link(const std::string& ip);

    struct command_entry;
    static const command_entry& find_command(int32_t type);
    void set_target_arguments(const std::string& value);
    void set_multicast_enabled(const std::string& value);
    void set_network_from_command(const std::string& value);
    void dispatch_tcp_commands();
    // Only admitted peers: known systems of the selected network, and loopback while the selected
    // network is loopback.
    bool is_allowed_command_sender(const std::string& address);

    // Commands 11 to 17; false for any other type.
    bool execute_transfer_command(int32_t type, const std::string& value, const std::string& bin);
    // A transfer command comes from its transfer's master (11, 13, 15, 17) or from the participant
    // it names (12, 14, 16, and 17 with a name); true for any other type. A known system's packet
    // or end of a transfer this node does not receive is answered here, not executed.
    bool is_allowed_transfer_sender(int32_t type, const std::string& value, const std::string& address);
    void answer_unknown_transfer(int32_t type, const std::string& value, const std::string& address);
    // Removes the temporary files that a run of this node left in "Imported Files".
    static void remove_partial_received_files();
    void collect_received_file_events();
    void on_received_file_event(const received_file_event& event);
    void send_to_incoming_master(int32_t type, const std::string& value);
    // Tells the master of that transfer that this node does not take part in it (command 17
    // naming this node).
    void refuse_transfer(const std::string& master, int32_t transfer_id);
    void abandon_incoming_transfer(const std::string& why);
    void abandon_stalled_incoming_transfer();
    // The participant leaves the push: logged with its name and why, told to drop its file.
    void drop_participant(const std::string& name, const std::string& why);
    void drop_stalled_participants();
    void handle_participant_refusal(const transfer_fields& refusal);
    void handle_transfer_offer(const std::string& value);
    void handle_transfer_accept(const std::string& value);
    void handle_transfer_packet(const std::string& value, const std::string& bin);
    void handle_transfer_packet_ack(const std::string& value);
    void handle_transfer_end(const std::string& value);
    void handle_transfer_end_ack(const std::string& value);
    void handle_transfer_abort(const std::string& value);
    // The bytes of the next packet, empty at the end of the file; nothing when the read failed.
    std::optional<std::string_view> read_transfer_packet();
    void send_transfer_packets(int32_t lowest_state);
    void send_transfer_end();
    void end_outgoing_transfer();
    // Runs a complete received file when it is an installer signed by the maker: its exit code,
    // -1 when not run. On the writer's thread, without the agent mutex.
    int32_t install_received_file(const std::string& path);

    // The first version of the first installed product becomes the target, when it has a version.
    void take_first_installed_version_as_target();
    // Into the node's own record and its entry of the table.
    void copy_local_displays();

    // Display commands and the display windows' callbacks (kestrix_display.cpp).
    void install_display_callbacks();
    void handle_edid_command(const std::string& value);
    void handle_set_mosaic_command(const std::string& value);
    void handle_unset_mosaic_command(const std::string& value);
    void handle_identify_command(const std::string& value);
    void handle_resurrect_command(const std::string& value);
    // Sends to a known system; nothing for a name the table does not hold.
    void send_display_command(const std::string& system, int32_t type, const std::string& value);
    void identify_local_displays(const system::basic_displays_ident_data& request);
    void refresh_mosaic_window();
    void send_to_target(int32_t type, const std::string& value);
    void receive_target_status();
    // Whether the identity names the executable of the node's target version.
    bool is_target_identity(const std::string& identity);
    // Whether the image path is an executable of the target product the node knows.
    bool is_target_executable(const std::string& image);
    void run_pending_actions();
    void reboot_machine_command(const std::string& value);
    void shutdown_machine_command(const std::string& value);
    void restart_target_command(const std::string& value);
    void quit_target_command(const std::string& value);
    void kill_target_command(const std::string& value);
    void hide_taskbar_command(const std::string& value);
    void show_taskbar_command(const std::string& value);

    kestrix_environment environment_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_requested_{true};
    timer installed_products_timer_{500};
    timer update_timer_{10000};
    std::unique_ptr<socket_udp> discovery_socket_;
    std::unique_ptr<tcp_server> tcp_server_;
    // KESTRIX_PEERS, else settings_.kx_peers, as start found them.
    peer_allow_list peers_;
    // Counts the changes of the table's addresses and the node's own; the server and the kept
    // announcements are brought up to date when it has moved since they last were.
    uint64_t address_changes_ = 1;
    uint64_t address_changes_told_server_ = 0;
    uint64_t address_changes_seen_by_kept_announcements_ = 0;
    uint64_t last_announce_ = 0;
    uint64_t last_expiry_ = 0;
    // By sender address, the last announcement that went into the table and the record read from
    // it: a peer repeats its announcement unchanged second after second, and reading it again
    // would be most of the work of an idle node.
    struct stored_announcement {
        std::string datagram;
        system_info record;
    };
    std::map<std::string, stored_announcement> stored_announcements_;
    // The node's own last announcement and the record it was written from.
    stored_announcement announced_;
    system::mosaic_control mosaic_control_;
    system::ifile_stream transfer_input_;
    std::vector<char> transfer_read_buffer_;  // made at the first read
    std::optional<uint64_t> transfer_end_sent_at_;  // the last time the end was sent
    // The incoming file is the master's own source file: it is counted, never reopened.
    bool incoming_is_source_ = false;
    // The incoming transfer: the file is being opened, received, or finished and run.
    enum class incoming_phase { opening, receiving, finishing };
    incoming_phase incoming_phase_ = incoming_phase::opening;
    uint64_t incoming_heard_at_ = 0;   // the master's last command for it (ms)
    int32_t incoming_acked_ = -1;      // the last packet written and acknowledged
    // The last transfer this node finished, so that the master's repeated end is answered again.
    int32_t finished_transfer_id_ = 0;
    std::string finished_master_;
    uint64_t unknown_transfer_answered_at_ = 0;
    // Declared after environment_, whose stream factory and runner it uses, and gone before it.
    received_file_writer received_file_writer_{environment_.make_received_file_stream};
    std::vector<std::unique_ptr<system::ident_overlay>> ident_overlays_;
    // The target's status link and the quit in progress.
    std::unique_ptr<socket_udp> target_socket_;
    datagram_readiness datagrams_;  // of the discovery socket and the status link, asked every step
    std::string target_identity_;
    std::string target_executable_;  // the installed executable the identity named when taken
    bool quitting_target_ = false;
    uint64_t quit_started_ms_ = 0;
    uint64_t last_quit_request_ms_ = 0;
    // What to do once the target has quit; not kept across runs.
    bool restart_pending_ = false;
    bool reboot_pending_ = false;
    bool shutdown_pending_ = false;
    threading::stoppable_task auto_run_launch_;
    // Last: it goes first, cancelling its download while the state it reports to still exists.
    std::unique_ptr<software_update> software_update_;
};

// Polls the adapters until the agent's configured network (or, when none is configured, any
// usable adapter) is selected: at most tries times, period ms apart. Blocks the caller.
// A pause, when given, stands for the sleep between tries and ends the wait when it returns false.
bool wait_for_network_adapter(kestrix& agent, int32_t tries, int32_t period_ms,
                              const threading::stoppable_task::pause_function& pause = {});

}  // namespace kelm::socket
