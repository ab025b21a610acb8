#include "kelm/system/ifile_stream.h"

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

constexpr uint64_t mib = 1048576;

// Bytes that tell their offset apart: a piece read to the wrong place shows.
std::string pattern(uint64_t size) {
    std::string bytes(size, '\0');
    for (uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 251);
    return bytes;
}

struct open_flags {
    const char* name;
    uint32_t mode;
    uint32_t flags;
};

// Every way of opening reads the same; threaded only counts together with overlapped.
const open_flags ways[] = {
    {"plain", 0, 0},
    {"overlapped", 0, file_flag_overlapped},
    {"threaded", open_mode_threaded, file_flag_overlapped},
    {"threaded_without_overlapped", open_mode_threaded, 0},
    {"unbuffered", 0, file_flag_overlapped | file_flag_no_buffering},
};

class ifile_stream_ways : public ::testing::TestWithParam<open_flags> {
protected:
    std::string make_file(uint64_t size) {
        const std::string path = dir_.file("data.bin");
        test::write_file(path, pattern(size));
        return path;
    }
    test::temp_dir dir_;
};

INSTANTIATE_TEST_SUITE_P(all, ifile_stream_ways, ::testing::ValuesIn(ways),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ifile_stream_ways, a_read_across_the_end_delivers_the_rest_and_sets_end_of_file) {
    ifile_stream stream;
    stream.open(make_file(1000), GetParam().mode, GetParam().flags);
    ASSERT_TRUE(stream.is_open());
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(stream.size(), 1000u);

    std::string buffer(100, 'x');
    EXPECT_TRUE(stream.seekg(950, 0));
    stream.read_file(buffer.data(), 100);
    EXPECT_EQ(stream.gcount(), 50u);
    EXPECT_EQ(stream.tellg(), 1000u);
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(buffer.substr(0, 50), pattern(1000).substr(950));
    EXPECT_EQ(buffer.substr(50), std::string(50, 'x'));

    stream.read_file(buffer.data(), 100);
    EXPECT_EQ(stream.gcount(), 0u);  // nothing more to read

    EXPECT_FALSE(stream.seekg(0, 0));  // not while at the end ...
    EXPECT_EQ(stream.tellg(), 1000u);
    stream.clear();
    EXPECT_TRUE(stream.seekg(0, 0));  // ... until cleared
    EXPECT_EQ(stream.tellg(), 0u);
}

// Also when the size is a whole number of reads: the last read finds the end and delivers 0.
TEST_P(ifile_stream_ways, reads_in_a_loop_deliver_the_whole_file) {
    for (const uint64_t size : {3 * 4096 + 17, 3 * 4096}) {
        SCOPED_TRACE(size);
        ifile_stream stream;
        stream.open(make_file(size), GetParam().mode, GetParam().flags);
        std::string content;
        std::string buffer(4096, '\0');
        while (!stream.eof()) {
            stream.read_file(buffer.data(), buffer.size());
            content.append(buffer.data(), stream.gcount());
        }
        EXPECT_EQ(content, pattern(size));
    }
}

TEST(ifile_stream, a_missing_file_fails_and_reads_nothing) {
    test::temp_dir dir;
    ifile_stream stream;
    stream.open(dir.file("absent"));
    EXPECT_TRUE(stream.fail());
    EXPECT_FALSE(stream.is_open());
    char buffer[8];
    stream.read_file(buffer, sizeof(buffer));
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(stream.gcount(), 0u);
    EXPECT_EQ(stream.tellg(), 0u);
    EXPECT_EQ(stream.size(), 0u);
}

TEST(ifile_stream, seek_origins_and_reuse_for_another_file) {
    test::temp_dir dir;
    test::write_file(dir.file("a"), pattern(100));
    test::write_file(dir.file("b"), "bb");
    ifile_stream stream;
    stream.open(dir.file("a"));
    const std::tuple<int64_t, int32_t, uint64_t> seeks[] = {{10, 0, 10}, {5, 1, 15}, {-20, 2, 80}, {3, 9, 80}};
    for (const auto& [offset, whence, expected] : seeks) {
        EXPECT_TRUE(stream.seekg(offset, whence));
        EXPECT_EQ(stream.tellg(), expected) << offset << " from " << whence;
    }
    stream.seekg(uint64_t{150});
    EXPECT_EQ(stream.tellg(), 150u);

    stream.open(dir.file("b"));
    EXPECT_EQ(stream.size(), 2u);
    EXPECT_EQ(stream.tellg(), 0u);
    char two[2];
    stream.read_file(two, 2);
    EXPECT_EQ(std::string(two, 2), "bb");
    stream.close();
    EXPECT_FALSE(stream.is_open());
    EXPECT_EQ(stream.size(), 0u);
}

// Threaded reads split into 16 MiB pieces; a whole number of pieces gets a reader with nothing to
// read. Either way every byte arrives at its place and the position moves past them.
TEST(ifile_stream, threaded_reads_of_several_pieces) {
    test::temp_dir dir;
    const std::string content = pattern(40 * mib + 100);
    test::write_file(dir.file("big"), content);
    ifile_stream stream;
    stream.open(dir.file("big"), open_mode_threaded, file_flag_overlapped);
    for (const uint64_t count : {40 * mib, 32 * mib, 16 * mib + 1}) {
        SCOPED_TRACE(count);
        std::string buffer(count, '\0');
        stream.clear();
        stream.seekg(0, 0);
        stream.read_file(buffer.data(), count);
        EXPECT_EQ(stream.gcount(), count);
        EXPECT_EQ(stream.tellg(), count);
        EXPECT_TRUE(buffer == content.substr(0, count));
    }
    // The rest, cut at the end of the file.
    std::string rest(40 * mib, '\0');
    stream.seekg(32 * mib, 0);
    stream.read_file(rest.data(), rest.size());
    EXPECT_EQ(stream.gcount(), 8 * mib + 100);
    EXPECT_TRUE(stream.eof());
    EXPECT_TRUE(rest.substr(0, 8 * mib + 100) == content.substr(32 * mib));
}

// Only those on the path: other threads of the program, the log's writer among them, open and
// close files of their own meanwhile.
size_t descriptors_open_on(const std::string& path) {
    std::error_code error;
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        count += std::filesystem::read_symlink(entry.path(), error) == path;
    return count;
}

// The closer closes in the order it was handed files: once a file handed over now is closed,
// so is every file handed over before it, the earlier tests' ones too.
void wait_for_the_closer(const test::temp_dir& dir) {
    test::write_file(dir.file("marker"), "m");
    const std::string marker = std::filesystem::canonical(dir.file("marker"));  // as /proc names it
    {
        ifile_stream stream;
        stream.open(marker);
        ASSERT_TRUE(stream.is_open());
    }
    for (int tries = 0; tries < 1000 && descriptors_open_on(marker) > 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(descriptors_open_on(marker) > 0) << "the closer did not close a file within 20 s";
}

// More files than the closer has wake-ups for at once: every one of them gets closed.
TEST(ifile_stream, closed_files_are_all_released_by_the_closer) {
    test::temp_dir dir;
    test::write_file(dir.file("f"), "x");
    const std::string file = std::filesystem::canonical(dir.file("f"));  // as /proc names it
    for (int i = 0; i < 1500; ++i) {
        ifile_stream stream;
        stream.open(file);
        ASSERT_TRUE(stream.is_open());
    }
    wait_for_the_closer(dir);
    EXPECT_EQ(descriptors_open_on(file), 0u);
}

}  // namespace
}  // namespace kelm::system
