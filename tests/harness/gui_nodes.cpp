#include "tests/harness/gui_nodes.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kelm/platform/host.h"
#include "kelm/platform/process.h"
#include "kelm/platform/simulated_machine.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/gui_program_environment.h"
#include "tests/support/test_paths.h"

namespace kelm::test {
namespace {

constexpr const char* window_title = "QAV Kestrix";
// The selection toggle of the systems table's first row, in the main window's pixels.
constexpr int own_toggle_x = 81;
constexpr int own_toggle_y = 115;
// The systems table's rows, one under the other, and the System column's text.
constexpr int row_pitch = 20;
constexpr int row_text_height = 12;
constexpr int system_text_left = 100;
constexpr int system_text_width = 128;
constexpr int most_rows = 20;

// The program copy beside the node's files: the program works in its own folder.
bool place_program(const std::string& path) {
    std::error_code error;
    if (std::filesystem::exists(path)) return true;
    std::filesystem::create_hard_link(kestrix_binary(), path, error);
    if (error) std::filesystem::copy_file(kestrix_binary(), path, error);
    return !error;
}

}  // namespace

gui_nodes::gui_nodes(size_t count) : network_(count), servers_(count), windows_(count), pids_(count, 0) {}

gui_nodes::~gui_nodes() {
    for (size_t node = 0; node < pids_.size(); ++node) stop(node);
}

std::string gui_nodes::display(size_t node) const { return servers_[node] ? servers_[node]->name() : ""; }

bool gui_nodes::start(size_t node, const std::string& configuration, const std::vector<std::string>& extra) {
    const std::string program = network_.file_path(node, "kestrix");
    const std::string runtime = network_.file_path(node, "runtime");
    std::filesystem::create_directories(runtime);
    if (!place_program(program)) return false;
    // A server of its own: the test's may take only clients that know a cookie of its host name.
    if (!servers_[node]) servers_[node] = std::make_unique<own_x_server>("1280x1024x24");
    if (display(node).empty()) return false;
    windows_[node] = std::make_unique<x11_window>(display(node));
    if (!configuration.empty()) std::ofstream(network_.file_path(node, "qav_kestrix.config")) << configuration;
    // The computer name is the node's: its announcements and the other nodes' tables carry it.
    // The node ends with the test, also when the test dies before its destructors run (a child
    // of the test would not do: the program is started through a middle process that ends).
    const std::string watch =
        "echo \"$0\" > /proc/sys/kernel/hostname || exit 1\n"
        "\"$1\" & program=$!\n"
        "while kill -0 \"$2\" 2>/dev/null && kill -0 $program 2>/dev/null; do sleep 1; done\n"
        "kill -9 $program 2>/dev/null";
    const std::vector<std::string> arguments = {"unshare", "--uts", "sh", "-c", watch, node_network::name(node),
                                                program, std::to_string(platform::process_id())};
    std::vector<std::string> environment = gui_program_environment(
        display(node), kelm::test::skin_dir(), runtime, network_.file_path(node, "machine.json"));
    // What the test sets for every node (a shared registry, say) stands; what it gives this node wins.
    for (const std::string& entry : network_.environment(node)) put_environment_entry(environment, entry, true);
    for (const std::string& entry : extra) put_environment_entry(environment, entry);
    if (!network_.start_in(node, arguments, environment)) return false;
    if (!windows_[node]->wait_for(window_title)) return false;
    pids_[node] = find_process(program);
    return pids_[node] != 0;
}

bool gui_nodes::unselect_itself(size_t node) {
    // The configuration written before the start is no whole one: it has no network setting.
    const std::string selected = "<sys_select_iter>\n" + node_network::name(node) + "\n";
    const auto saved_unselected = [&] {
        const std::string saved = network_.file_text(node, "qav_kestrix.config");
        return saved.find("<kx_network_id>") != std::string::npos && saved.find(selected) == std::string::npos;
    };
    return wait_until(
        [&] {
            toggle_own_row(node);
            return wait_until(saved_unselected, 1500);
        },
        60000);
}

void gui_nodes::toggle_own_row(size_t node) { windows_[node]->click_at(own_toggle_x, own_toggle_y); }

size_t gui_nodes::shown_rows(size_t node) const {
    if (!windows_[node] || windows_[node]->window() == 0) return 0;
    const int top = own_toggle_y - row_text_height / 2;
    const x11_picture cells =
        windows_[node]->area(system_text_left, top, system_text_width, most_rows * row_pitch);
    // Light text on the table's dark ground.
    const auto has_text = [&cells](int row) {
        int lit = 0;
        for (int y = row * row_pitch; y < row * row_pitch + row_text_height; ++y)
            for (int x = 0; x < cells.width; ++x) lit += cells.pixel(x, y)[1] > 160;
        return lit > 10;
    };
    size_t rows = 0;
    while (cells.height > 0 && rows < most_rows && has_text(static_cast<int>(rows))) ++rows;
    return rows;
}

void gui_nodes::stop(size_t node) {
    if (pids_[node] == 0) return;
    if (const platform::process_handle process = platform::open_process(pids_[node]))
        if (process.terminate() == std::error_code()) process.wait_for_exit(std::chrono::seconds(30));
    pids_[node] = 0;
}

std::vector<std::string> gui_nodes::machine_calls(size_t node) const {
    return platform::simulated_machine(network_.file_path(node, "machine.json")).call_log();
}

std::string gui_nodes::selecting(const std::vector<std::string>& systems) {
    std::string text = "<nm>\n";
    for (const std::string& system : systems) text += entry("sys_select_iter", system);
    return text + "</nm>\n";
}

std::string gui_nodes::entry(const std::string& name, const std::string& value) {
    return "<" + name + ">\n" + value + "\n</" + name + ">\n";
}

uint32_t gui_nodes::find_process(const std::string& program) const {
    for (uint32_t id : platform::list_process_ids())
        if (platform::process_image_path(id) == program) return id;
    return 0;
}

}  // namespace kelm::test
