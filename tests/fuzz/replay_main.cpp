// The ordinary build's main for a fuzz target: runs the target once over every file named on the
// command line or found in a named folder, so that seeds and past findings replay as a test
// without libFuzzer. A folder that does not exist holds nothing (a target without findings has
// no regression folder); no input at all fails, since a target must have seeds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> inputs(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path named(argv[i]);
        if (std::filesystem::is_regular_file(named)) files.push_back(named);
        if (!std::filesystem::is_directory(named)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(named))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::filesystem::path> files = inputs(argc, argv);
    for (const auto& file : files) {
        // Named before the run: a sanitizer report that follows belongs to this input.
        std::cerr << "replaying " << file.string() << std::endl;
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::cerr << files.size() << " inputs replayed" << std::endl;
    return files.empty() ? 1 : 0;
}
