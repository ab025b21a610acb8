// Decode-and-report time per EDID over the fixture set, as whole processes: `kestrix -re <file> -pe`
// beside `edid-decode <file>` on the same files in the same run.
//
// kestrix starts its log mesh: run this only inside a network namespace (`unshare -n`). Both
// programs print to standard output: send it to /dev/null and read --benchmark_out=<file>.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kelm/platform/process.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> fixture_edids() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(KESTRIX_FIXTURES_DIR "/edid"))
        // Whole EDIDs only: the reference decoder refuses a truncated one.
        if (entry.path().extension() == ".bin" && fs::file_size(entry.path()) % 128 == 0)
            files.push_back(entry.path().string());
    return files;
}

// A private copy of the program: it writes its logs beside itself.
const std::string& program_copy() {
    static const std::string program = [] {
        std::string folder = (fs::temp_directory_path() / "kestrix-edid-bench-XXXXXX").string();
        if (!mkdtemp(folder.data())) std::abort();
        const std::string copy = folder + "/kestrix";
        fs::copy_file(KESTRIX_BINARY, copy);
        return copy;
    }();
    return program;
}

// One iteration runs the command once per fixture; items per second is EDIDs per second.
void run_over_fixtures(benchmark::State& state, std::vector<std::string> (*command)(const std::string&)) {
    const std::vector<std::string> files = fixture_edids();
    for (auto _ : state) {
        for (const std::string& file : files) {
            kelm::platform::process_start start;
            start.arguments = command(file);
            int32_t status = 0;
            if (kelm::platform::run_process(start, status) || status != 0) {
                state.SkipWithError(("failed: " + start.arguments[0] + " " + file).c_str());
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

std::vector<std::string> kestrix_command(const std::string& file) { return {program_copy(), "-re", file, "-pe"}; }

std::vector<std::string> edid_decode_command(const std::string& file) { return {"edid-decode", file}; }

void kestrix_read_and_print(benchmark::State& state) { run_over_fixtures(state, kestrix_command); }
BENCHMARK(kestrix_read_and_print)->Unit(benchmark::kMillisecond)->UseRealTime();

void edid_decode(benchmark::State& state) { run_over_fixtures(state, edid_decode_command); }
BENCHMARK(edid_decode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
