// Writing and reading one announcement: a node's system_info with 16 displays, each with a
// 256-byte EDID, wrapped as the discovery datagram carries it. The time column is the time per
// record (µs); bytes_per_datagram is the datagram's size.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/system_info.h"

namespace {

using namespace kelm;

// Times the two ends of one announcement on a fixed record, so that both work on the same bytes.
// The writer turns the record into text and wraps it as a command of type 0 in each pass. The
// reader builds that datagram once before its loop, then unwraps the command and parses its value
// into a new record each time. Both report the datagram's size as a counter.
socket::system_info make_record() {
    socket::system_info record;
    record.name = "render-node-01";
    record.ip = "192.168.10.101";
    record.exe = "brell_v_5_3_1_show_x64.exe";
    record.project = "main_show";
    record.target_pvi = product_version_info("brell", {5, 3, 1}, 0, timing::date_time(2026, 2, 3), "");
    record.target_workspace = "main_show";
    record.target_args = "-fullscreen -nosplash";
    record.target_valid = true;
    record.target_runs_latest_installed = true;
    record.upgrade_path[record.target_pvi] = product_version_info("brell", {5, 3, 4}, 0, timing::date_time(), "");
    for (uint32_t i = 0; i < 16; ++i) {
        std::vector<uint8_t> edid(256);
        // Bytes wrap at 256 and shift with the display, so no two blocks are alike: byte 40 of
        // display 3 is 283 - 256 = 27.
        for (size_t b = 0; b < edid.size(); ++b) edid[b] = static_cast<uint8_t>(b * 7 + i);
        // Four displays to a row: display 5 gets row 1, column 1 and the position 3840, 2160.
        record.displays.push_back({i, i, i / 4, i % 4, int32_t(i % 4) * 3840, int32_t(i / 4) * 2160, 3840, 2160,
                                   system::edid_info(std::move(edid))});
    }
    record.current_mosaic = {4, 4, 3840, 2160, 60000, {}, true, true};
    for (uint32_t i = 0; i < 16; ++i) record.current_mosaic.display_order.push_back(i);
    record.is_edid_mosaic_control_allowed = true;
    return record;
}

std::string announcement_datagram(const socket::system_info& record) {
    std::ostringstream out;
    socket::write_system_info(out, record);
    return socket::kestrix_command::serialize(0, out.str(), "");
}

void write_announcement(benchmark::State& state) {
    const socket::system_info record = make_record();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string datagram = announcement_datagram(record);
        bytes = datagram.size();
        benchmark::DoNotOptimize(datagram.data());
    }
    state.counters["bytes_per_datagram"] = static_cast<double>(bytes);
}
BENCHMARK(write_announcement)->Unit(benchmark::kMicrosecond);

void read_announcement(benchmark::State& state) {
    const std::string datagram = announcement_datagram(make_record());
    for (auto _ : state) {
        // Starts at a value the check below rejects, so a parse that sets no type cannot pass for
        // type 0.
        int32_t type = -1;
        std::string value;
        std::string payload;
        socket::kestrix_command::parse(datagram, type, value, payload);
        socket::system_info record;
        std::istringstream in(value);
        // The 16 must match the display count in make_record.
        if (type != 0 || !socket::read_system_info_element(in, record) || record.displays.size() != 16)
            state.SkipWithError("the announcement did not read back");
        benchmark::DoNotOptimize(record.displays.data());
    }
    state.counters["bytes_per_datagram"] = static_cast<double>(datagram.size());
}
BENCHMARK(read_announcement)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
