// Writing and reading one large file through the framework's file streams, beside std::ofstream
// and std::ifstream on the same file in the same run; then copying it through the streams (as the
// file transfer does: 6348800-byte pieces, unbuffered output with a write-behind buffer) beside cp
// and dd. Every write ends with the file handed to the disk (the stream's close does that; the
// others get an fsync), so all pay for the disk. Reads find the file in the page cache.
//
// KESTRIX_BENCH_DIR names the folder (default: the system's temporary folder) and
// KESTRIX_BENCH_FILE_MB the file size (default 1024).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kelm/platform/file_io.h"
#include "kelm/platform/process.h"
#include "kelm/system/ifile_stream.h"
#include "kelm/system/ofile_stream.h"

namespace {

using kelm::system::ifile_stream;
using kelm::system::ofile_stream;

// This is also the number of bytes in a MiB, and file_size() multiplies by it, so a file is a
// whole number of chunks and the write loops end exactly at its size. A new chunk size would
// change the file size as well.
constexpr uint64_t chunk = 1048576;           // one write or read of the plain loops
constexpr uint64_t transfer_buffer = 6348800;  // the write-behind buffer of received files

// The variable counts MiB: the default 1024 gives 1024 * 1048576 = 1073741824 bytes. Text that
// does not start with a number parses as 0 and gives an empty file.
uint64_t file_size() {
    const char* megabytes = std::getenv("KESTRIX_BENCH_FILE_MB");
    return (megabytes ? std::strtoull(megabytes, nullptr, 10) : 1024) * chunk;
}

// The folder is read from the environment at the first call and kept, so every case works on the
// same file.
const std::string& file_path() {
    static const std::string path = [] {
        const char* folder = std::getenv("KESTRIX_BENCH_DIR");
        return (folder ? std::filesystem::path(folder) : std::filesystem::temp_directory_path()) /
               "kestrix_file_stream_bench.bin";
    }().string();
    return path;
}

// One chunk, built once and written over and over by every writer. The bytes run 7, 38, 69 and so
// on, and since 31 is odd the pattern goes through all 256 values before it repeats.
const std::vector<char>& data() {
    static const std::vector<char> bytes = [] {
        std::vector<char> made(chunk);
        for (size_t i = 0; i < made.size(); ++i) made[i] = static_cast<char>(i * 31 + 7);
        return made;
    }();
    return bytes;
}

// Opens the finished file again just to flush it. open returns something that tests false on
// success, so flush runs only on an open handle.
void sync_to_disk(const std::string& path) {
    kelm::platform::file_handle file;
    if (!kelm::platform::file_handle::open(path, kelm::platform::file_open_mode::write_keep, false, file)) file.flush();
}

// Each iteration handles the whole file once, so the total is iterations times the file size.
void finish(benchmark::State& state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size())); }

// A buffer_size of 0 leaves the stream's buffering as open set it.
void ofile_stream_write(benchmark::State& state, uint64_t buffer_size, uint32_t flags) {
    for (auto _ : state) {
        ofile_stream stream;
        stream.open(file_path(), 0, flags);
        if (buffer_size) stream.set_buffer_size(buffer_size);
        for (uint64_t done = 0; done < file_size(); done += chunk) stream.write_file(data().data(), chunk);
        stream.set_file_size(file_size());
        stream.close();
        // Asked after close, so that an error while the file is being finished counts too.
        if (!stream.good()) state.SkipWithError("write failed");
    }
    finish(state);
}

void write_ofile_stream_plain(benchmark::State& state) { ofile_stream_write(state, 0, 0); }
void write_ofile_stream_buffered_unbuffered_io(benchmark::State& state) {
    // 6348800 is 1550 * 4096, so a full buffer is a whole number of 4 KiB pages, which suits
    // unbuffered output.
    ofile_stream_write(state, transfer_buffer, kelm::system::file_flag_no_buffering);
}

void write_std_ofstream(benchmark::State& state) {
    for (auto _ : state) {
        {
            // The inner block destroys the stream before sync_to_disk runs; otherwise bytes still
            // in its own buffer would miss the flush.
            std::ofstream stream(file_path(), std::ios::binary | std::ios::trunc);
            for (uint64_t done = 0; done < file_size(); done += chunk) stream.write(data().data(), chunk);
            if (!stream) state.SkipWithError("write failed");
        }
        sync_to_disk(file_path());
    }
    finish(state);
}

// The buffer is allocated once, outside the timed loop. Only gcount() is added up, so a last piece
// shorter than the request is counted correctly, and the sum must match the file size.
void ifile_stream_read(benchmark::State& state, uint32_t mode, uint32_t flags, uint64_t request) {
    std::vector<char> buffer(request);
    for (auto _ : state) {
        ifile_stream stream;
        stream.open(file_path(), mode, flags);
        uint64_t total = 0;
        while (!stream.eof()) {
            stream.read_file(buffer.data(), request);
            total += stream.gcount();
        }
        if (total != file_size()) state.SkipWithError("short read");
    }
    finish(state);
}

void read_ifile_stream_plain(benchmark::State& state) { ifile_stream_read(state, 0, 0, chunk); }
void read_ifile_stream_threaded(benchmark::State& state) {
    // Requests are 64 MiB here, so the default file takes 16 of them.
    ifile_stream_read(state, kelm::system::open_mode_threaded, kelm::system::file_flag_overlapped, 64 * chunk);
}

void read_std_ifstream(benchmark::State& state) {
    std::vector<char> buffer(chunk);
    for (auto _ : state) {
        std::ifstream stream(file_path(), std::ios::binary);
        uint64_t total = 0;
        // A read that meets the end of the file fails even when it delivered bytes; the gcount()
        // test keeps such a short piece. The next read delivers 0 and ends the loop.
        while (stream.read(buffer.data(), static_cast<std::streamsize>(chunk)) || stream.gcount() > 0)
            total += static_cast<uint64_t>(stream.gcount());
        if (total != file_size()) state.SkipWithError("short read");
    }
    finish(state);
}

const std::string& copy_path() {
    // The copy lies beside its source, so both are in the same folder.
    static const std::string path = file_path() + ".copy";
    return path;
}

// The copies run alone too (--benchmark_filter=copy): then they write their source first.
void ensure_source_file() {
    // With an error code a missing file does not throw; it yields a size that does not match, and
    // the file is written. Only the size is compared, so a file left by the write cases is used as
    // it is.
    std::error_code error;
    if (std::filesystem::file_size(file_path(), error) == file_size()) return;
    std::ofstream stream(file_path(), std::ios::binary | std::ios::trunc);
    for (uint64_t done = 0; done < file_size(); done += chunk) stream.write(data().data(), chunk);
}

void copy_file_streams(benchmark::State& state) {
    ensure_source_file();
    std::vector<char> buffer(transfer_buffer);
    for (auto _ : state) {
        ifile_stream source;
        source.open(file_path());
        ofile_stream target;
        target.open(copy_path(), 0, kelm::system::file_flag_no_buffering);
        target.set_buffer_size(transfer_buffer);
        while (!source.eof()) {
            source.read_file(buffer.data(), buffer.size());
            // Writes what was read, not the buffer's size: the default file is 169 full pieces and
            // a last one of 794624 bytes.
            target.write_file(buffer.data(), source.gcount());
        }
        target.set_file_size(source.size());
        target.close();
        if (!target.good() || source.size() != file_size()) state.SkipWithError("copy failed");
    }
    finish(state);
}

void run_tool(benchmark::State& state, const std::vector<std::string>& arguments) {
    kelm::platform::process_start start;
    start.arguments = arguments;
    int32_t exit_status = -1;
    // Two failures count: the program could not be run, or it ran and returned a status other than
    // 0.
    if (kelm::platform::run_process(start, exit_status) || exit_status != 0) state.SkipWithError("tool failed");
}

void copy_cp(benchmark::State& state) {
    ensure_source_file();
    for (auto _ : state) {
        run_tool(state, {"cp", file_path(), copy_path()});
        // cp can return while its data is still in the page cache, so the flush belongs inside the
        // timed loop. dd does its own through conv=fsync.
        sync_to_disk(copy_path());
    }
    finish(state);
}

void copy_dd(benchmark::State& state) {
    ensure_source_file();
    for (auto _ : state)
        run_tool(state, {"dd", "if=" + file_path(), "of=" + copy_path(), "bs=" + std::to_string(transfer_buffer),
                         "conv=fsync", "status=none"});
    finish(state);
}

// Writes first: the reads and copies need the file.
BENCHMARK(write_ofile_stream_plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(write_ofile_stream_buffered_unbuffered_io)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(write_std_ofstream)->Unit(benchmark::kMillisecond)->UseRealTime();
// The read cases do not create the file themselves, so a filter that picks them must pick a write
// case too.
BENCHMARK(read_ifile_stream_plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(read_ifile_stream_threaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(read_std_ifstream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copy_file_streams)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time matters here: the copying happens in a child process, whose CPU time is not part of
// this thread's.
BENCHMARK(copy_cp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copy_dd)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after all cases, since they share the file. Removing a file that a filtered run never
    // made just returns false.
    std::filesystem::remove(file_path());
    std::filesystem::remove(copy_path());
    return 0;
}
