#pragma once
// A sample machine of tests/fixtures/machines, copied into a private folder and named by
// KESTRIX_SIMULATED_MACHINE while the fixture lives; the variable is removed when it goes.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kelm/platform/json.h"
#include "kelm/platform/simulated_machine.h"
#include "tests/support/test_support.h"
#include "tests/support/test_paths.h"

namespace kelm::test {

inline std::string machine_sample_path(const std::string& sample) {
    return kelm::test::fixtures_dir() + "/machines/" + sample + ".json";
}

class machine_fixture {
public:
    // `sample` is a file name of tests/fixtures/machines without ".json".
    explicit machine_fixture(const std::string& sample) {
        std::filesystem::copy_file(machine_sample_path(sample), path_);
        ::setenv("KESTRIX_SIMULATED_MACHINE", path_.c_str(), 1);
    }
    ~machine_fixture() { ::unsetenv("KESTRIX_SIMULATED_MACHINE"); }
    machine_fixture(const machine_fixture&) = delete;
    machine_fixture& operator=(const machine_fixture&) = delete;

    const std::string& path() const { return path_; }

    nlohmann::json document() const { return nlohmann::json::parse(read_file(path_)); }

    // Rewrites the machine, as a test sets up a case.
    void edit(const std::function<void(nlohmann::json&)>& change) const {
        nlohmann::json changed = document();
        change(changed);
        write_file(path_, changed.dump(2));
    }

    std::vector<std::string> call_log() const { return platform::simulated_machine(path_).call_log(); }

private:
    temp_dir dir_;
    std::string path_ = dir_.file("machine.json");
};

}  // namespace kelm::test
