#pragma once
// The controller's panel on a headless toolkit, over an agent without its thread, whose commands
// reach peers that are TCP servers of the test on loopback, recording what they receive.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/clock.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/tcp_client.h"
#include "kelm/socket/tcp_server.h"
#include "kelm/timing/clock.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::socket::gui_test {


inline constexpr int32_t base = 1000;
inline constexpr int vk_return = 0x0D;
inline constexpr int vk_escape = 0x1B;
inline constexpr const char* own_name = "node-a";

struct received {
    int32_t type = -1;
    std::string value;
    bool operator==(const received&) const = default;
};

inline void PrintTo(const received& command, std::ostream* out) {
    *out << command.type << " \"" << command.value << "\"";
}

// A system whose link from the agent ends in the test's server: it records every command.
class recording_peer {
public:
    recording_peer(kestrix& agent, const std::string& name, const std::string& ip)
        : server_(std::make_unique<tcp_server>(0)) {
        auto client = std::make_unique<tcp_client>("127.0.0.1", server_->get_listening_port(), default_delimiter, name);
        EXPECT_TRUE(test::wait_until([&] { return client->is_connected(); }));
        std::lock_guard lock(agent.mutex_);
        system_info& record = agent.get_or_add_system(name);
        record.name = name;
        record.ip = ip;
        record.last_seen = static_cast<int64_t>(get_time_ms());
        record.client = client.release();
    }

    // Every command received so far, in order; waits a little for those still on the way.
    std::vector<received> commands(size_t expected = 0) {
        test::wait_until([&] { return take() >= expected; }, expected == 0 ? 200 : 5000);
        return received_;
    }

private:
    size_t take() {
        for (const auto& message : server_->take_received_messages()) {
            received command;
            std::string bin;
            EXPECT_TRUE(kestrix_command::parse(message.text, command.type, command.value, bin));
            received_.push_back(std::move(command));
        }
        return received_.size();
    }

    std::unique_ptr<tcp_server> server_;
    std::vector<received> received_;
};

inline product_version_info version(const std::string& product, int32_t build) {
    return product_version_info(product, version_number(3, 1, build), 0, timing::date_time(), "");
}

// A version as the scan of installed products makes it: parsed from its executable's name.
inline product_version_info parsed_version(const std::string& executable) {
    product_version_info made;
    EXPECT_TRUE(made.parse_file_name(executable)) << executable;
    return made;
}

// The node: an agent without its thread and its controller, over a simulated machine, with the
// configuration and registry in a folder of its own.
struct controller_gui_node {
    static kestrix_environment environment() {
        kestrix_environment made;
        made.ports.command = test::free_port(platform::socket_type::stream);
        made.ports.discovery = test::free_port(platform::socket_type::datagram);
        made.computer_name = [] { return own_name; };
        // As the application does: the update client's events reach the toolkit on the GUI thread.
        made.dispatch_gui_event = [](int32_t id, const std::string& text) {
            velg::event e(velg::type_id::button, id);
            e.s_value = text;
            velg::velg_interface::instance().dispatch_event(std::move(e));
        };
        return made;
    }

    test::machine_fixture machine{"one_gpu_two_displays"};
    test::temp_dir home;
    test::scoped_environment_variable config_home{"XDG_CONFIG_HOME", home.path()};
    test::scoped_environment_variable registry{"KESTRIX_REGISTRY_DIR", home.file("registry")};
    kestrix agent{environment()};
    controller_gui gui{agent};
};

class controller_gui_test : public velg::test::velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_event_callback([this](velg::event& e) { gui_.on_gui_event(e); });
        saves_ = agent_.configuration_changed_.connect([this] { ++save_count_; });
        select({});  // the agent selects itself at first
    }
    void TearDown() override {
        saves_.reset();
        velg_test::TearDown();
    }

    // The application's part: a root widget of the base id, the GUI built into it.
    velg::widget* create() {
        auto* root = new velg::widget("", base, true, false, true, {0, 0});
        ui().add_top_container(root);
        gui_.create_gui(root);
        return root;
    }

    // A remote system the agent knows, with a recording link.
    recording_peer& add_peer(const std::string& name) {
        peers_.push_back(std::make_unique<recording_peer>(agent_, name, "127.0.0." + std::to_string(peers_.size() + 2)));
        return *peers_.back();
    }

    void select(std::initializer_list<const char*> names) {
        std::lock_guard lock(agent_.mutex_);
        agent_.settings_.selected_systems.clear();
        for (const char* name : names) agent_.settings_.selected_systems.insert(name);
    }

    std::set<std::string> selection() {
        std::lock_guard lock(agent_.mutex_);
        return agent_.settings_.selected_systems;
    }

    // An event of the panel, handed over as the application's callback would.
    void send(int32_t offset, int32_t value = 0) {
        velg::event e(velg::type_id::button, base + offset, value);
        e.event_type = velg::event_kind::action;
        gui_.on_gui_event(e);
    }

    template <typename item_type>
    item_type* find(int32_t offset, int type) {
        return static_cast<item_type*>(ui().get_item(base + offset, type));
    }

    velg::container& body(int32_t offset) {
        auto* found = find<velg::container>(offset, velg::type_id::widget);
        EXPECT_NE(found, nullptr) << offset;
        return *found;
    }

    // The k-th cell of a column.
    velg::item& cell(int32_t offset, int index) {
        velg::item* found = body(offset).get_item_at_index(index);
        EXPECT_NE(found, nullptr) << offset << " " << index;
        return *found;
    }

    velg::toggle* system_toggle(const std::string& name) {
        return static_cast<velg::toggle*>(
            ui().get_item_by_str_id(base + gui_offset::selection_toggle, name, velg::type_id::toggle));
    }

    // The operator clicks a toggle: it flips and sends its value.
    void click(velg::toggle& toggle) {
        toggle.click();
        toggle.send_value_event();
        ui().process_events();
    }

    // The box on top of the stack, when one is waiting for an answer.
    velg::message_box* open_box() {
        const auto& boxes = ui().get_pop_ups();
        if (boxes.empty() || !boxes.back()->is_awaiting_answer()) return nullptr;
        return boxes.back();
    }

    // Answers the open box with its key, delivers what it sends, and lets the next frame take the
    // answered box off the stack.
    void answer(int key) {
        ASSERT_NE(open_box(), nullptr);
        tap(key);
        ui().process_events();
        ui().draw();
    }

    controller_gui_node node_;
    test::temp_dir& home_ = node_.home;
    kestrix& agent_ = node_.agent;
    controller_gui& gui_ = node_.gui;
    std::vector<std::unique_ptr<recording_peer>> peers_;
    std::unique_ptr<signal<>::token> saves_;
    int save_count_ = 0;
};

}  // namespace kelm::socket::gui_test
