// A folder of 10,000 files listed into the file dialog's sorted table (the dialog opening on it,
// and the folder read again after a change), beside its peer in the same run: `ls -f` of the
// same folder, the system's own unsorted listing. The first opening of a process also runs apart,
// in a fresh process, where the memory it takes costs page faults. Fixed font metrics stand in
// for the font manager; the folder lives in the temporary folder and goes at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/fresh_process.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/fixed_metrics_backend.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace {

using namespace kelm::velg;
namespace fs = std::filesystem;

constexpr int file_count = 10000;

// The folder, made once for the whole run.
// Made at first use; removed at exit by its own destructor, which runs before the string it
// names is gone.
class big_folder_files {
public:
    big_folder_files() {
        fs::create_directories(path_);
        for (int n = 0; n < file_count; ++n) std::ofstream(fs::path(path_) / ("take " + std::to_string(n) + ".mov")) << n;
    }
    ~big_folder_files() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    big_folder_files(const big_folder_files&) = delete;
    big_folder_files& operator=(const big_folder_files&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_ = (fs::temp_directory_path() / ("kestrix-file-dialog-bench-" + std::to_string(::getpid()))).string();
};

const std::string& big_folder() {
    static const big_folder_files folder;
    return folder.path();
}

void use_fixed_metrics() {
    static const bool installed = [] {
        set_backend(std::make_shared<fixed_metrics_backend>(7, 13));
        return true;
    }();
    benchmark::DoNotOptimize(installed);
}

std::unique_ptr<file_dialog> open_dialog(const std::string& folder) {
    return std::make_unique<file_dialog>("Open", invalid_id, true, message_box_button("Open", 1, event(), 13),
                                         message_box_button("Cancel", 0, event(), 27), message_box_button(),
                                         std::vector<file_type_filter>{}, mode_open_file, folder);
}

void file_dialog_open_10000_files(benchmark::State& state) {
    use_fixed_metrics();
    const std::string& folder = big_folder();
    for (auto _ : state) {
        std::unique_ptr<file_dialog> dialog = open_dialog(folder);
        benchmark::DoNotOptimize(dialog->get_file_table()->get_row_count());
        state.PauseTiming();
        dialog.reset();
        velg_interface::destroy_instance();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * file_count);
}
BENCHMARK(file_dialog_open_10000_files)->Unit(benchmark::kMillisecond);

// The first opening of a process, in a fresh one, with its peak memory and page faults.
void file_dialog_first_open_10000_files(benchmark::State& state) {
    use_fixed_metrics();
    const std::string& folder = big_folder();
    time_in_fresh_processes(state, [&folder] { return open_dialog(folder); });
}
BENCHMARK(file_dialog_first_open_10000_files)->UseManualTime()->Unit(benchmark::kMillisecond);

// A forced refresh: the folder listed again and, with one more file, the table filled again.
void file_dialog_relist_10000_files(benchmark::State& state) {
    use_fixed_metrics();
    const std::string& folder = big_folder();
    std::unique_ptr<file_dialog> dialog = open_dialog(folder);
    const fs::path extra = fs::path(folder) / "extra.mov";
    for (auto _ : state) {
        state.PauseTiming();
        if (fs::exists(extra))
            fs::remove(extra);
        else
            std::ofstream(extra) << 1;
        state.ResumeTiming();
        dialog->refresh(0, true);
        benchmark::DoNotOptimize(dialog->get_file_table()->get_row_count());
    }
    fs::remove(extra);
    dialog.reset();
    velg_interface::destroy_instance();
}
BENCHMARK(file_dialog_relist_10000_files)->Unit(benchmark::kMillisecond);

// The peer: the system's listing of the same folder, unsorted, through a shell.
void ls_f_10000_files(benchmark::State& state) {
    const std::string command = "ls -f '" + big_folder() + "' > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(ls_f_10000_files)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
