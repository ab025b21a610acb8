#include "kelm/system/ofile_stream.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "kelm/platform/memory.h"
#include "kelm/platform/process.h"
#include "kelm/system/system_folders.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {
namespace fs = std::filesystem;

class ofile_stream_test : public ::testing::Test {
protected:
    void open_buffered(uint64_t buffer_size, uint32_t mode = 0) {
        stream_.open(path_, mode, file_flag_no_buffering);
        ASSERT_TRUE(stream_.is_open());
        stream_.set_buffer_size(buffer_size);
    }
    void write(const std::string& bytes) { stream_.write_file(bytes.data(), bytes.size()); }
    std::string content() const { return test::read_file(path_); }

    test::temp_dir dir_;
    std::string path_ = dir_.file("out.bin");
    ofile_stream stream_;
};

TEST_F(ofile_stream_test, buffered_writes_end_with_the_file_at_its_real_length) {
    open_buffered(6348800);
    const std::string data(5000, 'd');
    write(data);
    EXPECT_EQ(fs::file_size(path_), 0u);  // still in the buffer
    EXPECT_EQ(stream_.tellp(true), 5000u);
    stream_.set_file_size(5000);
    stream_.close();
    EXPECT_TRUE(stream_.good());
    EXPECT_EQ(content(), data);
}

// The process's mapped memory, from /proc/self/statm.
uint64_t mapped_bytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// A received file's buffers, megabytes made for it alone, leave the process with it: kept in the
// heap, they left holes there that the next file's did not fill, and it grew push by push.
TEST_F(ofile_stream_test, a_closed_file_gives_its_buffers_back_to_the_system) {
    // The agent's policy, under which blocks of a few MB stay in the heap once freed.
    platform::keep_freed_memory(16u << 20);
    open_buffered(6348800);
    const std::string data(4u << 20, 'p');
    write(data);
    stream_.set_file_size(data.size());  // written out through the staging block
    const uint64_t with_buffers = mapped_bytes();
    stream_.close();
    EXPECT_GE(with_buffers - mapped_bytes(), 10u << 20);  // the 6 MB buffer and the 4 MB staging block
    EXPECT_EQ(content(), data);
}

TEST_F(ofile_stream_test, the_buffer_is_rounded_to_clusters_and_written_out_when_full) {
    open_buffered(5000);  // 8192 bytes
    write(std::string(8000, 'a'));
    EXPECT_EQ(stream_.tellp(false), 0u);
    EXPECT_EQ(stream_.tellp(true), 8000u);
    write(std::string(300, 'b'));  // 192 bytes fill the buffer, which goes out; 108 stay
    EXPECT_EQ(stream_.tellp(false), 8192u);
    EXPECT_EQ(stream_.tellp(true), 8300u);
    stream_.close();
    EXPECT_EQ(content(), std::string(8000, 'a') + std::string(300, 'b'));
}

// The buffer and the block under way change places at every full buffer: each piece must land
// once, in order, whichever block held it, also around a larger write and a part-filled end.
TEST_F(ofile_stream_test, many_full_buffers_land_in_order) {
    open_buffered(8192);
    std::string expected;
    for (int piece = 0; piece < 40; ++piece) {
        const std::string bytes(piece == 20 ? 20000 : 1000 + 97 * piece, static_cast<char>('a' + piece % 26));
        write(bytes);
        expected += bytes;
    }
    stream_.close();
    ASSERT_TRUE(stream_.good());
    EXPECT_EQ(content(), expected);
}

TEST_F(ofile_stream_test, a_write_larger_than_the_buffer_follows_the_buffered_bytes_without_a_gap) {
    open_buffered(8192);
    write(std::string(100, 'a'));
    write(std::string(10000, 'b'));
    EXPECT_EQ(stream_.tellp(false), 10100u);
    EXPECT_EQ(stream_.size(), 10100u);
    stream_.close();
    EXPECT_EQ(content(), std::string(100, 'a') + std::string(10000, 'b'));
}

TEST_F(ofile_stream_test, only_the_position_seek_to_a_part_cluster_turns_buffering_off) {
    struct case_t {
        const char* name;
        bool position_form;
        uint64_t target;
        bool stays_buffered;
    };
    const case_t cases[] = {
        {"position 100", true, 100, false},
        {"position 8192", true, 8192, true},
        {"offset 100 from the start", false, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_buffered(8192);
        if (c.position_form)
            stream_.seekp(c.target);
        else
            EXPECT_TRUE(stream_.seekp(static_cast<int64_t>(c.target), 0));
        write("0123456789");
        EXPECT_EQ(stream_.tellp(false), c.target + (c.stays_buffered ? 0 : 10));
        EXPECT_EQ(stream_.tellp(true), c.target + 10);
        stream_.close();
    }
}

TEST_F(ofile_stream_test, opening_empties_the_file_unless_asked_to_keep_it) {
    test::write_file(path_, "old content");
    stream_.open(path_, open_mode_keep);
    EXPECT_EQ(stream_.tellp(false), 11u);
    EXPECT_EQ(stream_.size(), 11u);
    write("+new");
    stream_.close();
    EXPECT_EQ(content(), "old content+new");

    stream_.open(path_);
    EXPECT_EQ(stream_.size(), 0u);
    write("fresh");
    stream_.close();
    EXPECT_EQ(content(), "fresh");
}

TEST_F(ofile_stream_test, seeks_from_each_origin_and_size_changes) {
    stream_.open(path_);
    write("0123456789");
    const std::tuple<int64_t, int32_t, uint64_t> seeks[] = {{2, 0, 2}, {3, 1, 5}, {-1, 2, 9}, {4, 7, 9}};
    for (const auto& [offset, whence, expected] : seeks) {
        EXPECT_TRUE(stream_.seekp(offset, whence));
        EXPECT_EQ(stream_.tellp(false), expected) << offset << " from " << whence;
    }
    write("X");
    stream_.set_file_size(12);
    EXPECT_EQ(stream_.size(), 12u);
    EXPECT_EQ(stream_.tellp(false), 0u);
    write("Y");
    stream_.close();
    EXPECT_EQ(content(), std::string("Y12345678X\0\0", 12));
}

TEST_F(ofile_stream_test, a_file_that_cannot_be_opened_fails_and_takes_no_writes) {
    test::log_capture capture;
    stream_.open(dir_.file("absent/out.bin"));
    EXPECT_FALSE(stream_.is_open());
    EXPECT_FALSE(stream_.good());
    write("lost");
    stream_.set_file_size(4);
    EXPECT_FALSE(stream_.seekp(0, 0));
    EXPECT_FALSE(fs::exists(dir_.file("absent")));
    EXPECT_TRUE(capture.contains("ofile_stream : cannot open", log_level_warning));
}

TEST_F(ofile_stream_test, a_buffer_size_change_writes_out_what_was_buffered) {
    open_buffered(8192);
    write("kept");
    stream_.set_buffer_size(16384);
    write("+more");
    stream_.set_buffer_size(0);
    stream_.close();
    EXPECT_EQ(content(), "kept+more");
}

// A full disk is a 256 KiB tmpfs in a mount namespace of its own: the test program runs itself
// there, with the variable naming the folder, and the child checks what the streams report.
constexpr const char* small_disk_variable = "KESTRIX_SMALL_TMPFS";

void write_until_full(const std::string& folder, uint64_t buffer_size) {
    SCOPED_TRACE(buffer_size);
    test::log_capture capture;
    ofile_stream stream;
    stream.open(folder + "/big.bin", 0, buffer_size ? file_flag_no_buffering : 0);
    stream.set_buffer_size(buffer_size);
    const std::string chunk(256 * 1024, 'f');
    for (int i = 0; i < 4; ++i) stream.write_file(chunk.data(), chunk.size());
    stream.set_file_size(4 * chunk.size());
    EXPECT_FALSE(stream.good());
    EXPECT_FALSE(stream.flush());
    stream.close();
    EXPECT_FALSE(stream.good());
    EXPECT_TRUE(capture.contains("ofile_stream write error : err=28 (0x1C) No space left on device", log_level_error));
    std::filesystem::remove(folder + "/big.bin");
}

TEST(ofile_stream_full_disk, writes_that_find_no_space_leave_the_stream_failed) {
    if (const char* folder = std::getenv(small_disk_variable)) {
        write_until_full(folder, 0);        // each write goes to the file
        write_until_full(folder, 6348800);  // the buffer goes out when the size is set
        return;
    }
    test::temp_dir dir;
    ::setenv(small_disk_variable, dir.path().c_str(), 1);
    platform::process_start start;
    start.arguments = {"unshare", "-rm", "sh", "-c",
                       "mount -t tmpfs -o size=256k kestrix \"$0\" && exec \"$1\" --gtest_filter='ofile_stream_full_disk.*'",
                       dir.path(), get_executable_path()};
    int32_t exit_status = -1;
    const std::error_code error = platform::run_process(start, exit_status);
    ::unsetenv(small_disk_variable);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(exit_status, 0);
}

}  // namespace
}  // namespace kelm::system
