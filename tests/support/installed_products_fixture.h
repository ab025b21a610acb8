#pragma once
// A registry of installed products for the tests: the hive files of a fixture folder, with
// "@install_root@" replaced by a temporary install tree, become the registry of the process while
// the object lives. Files are added to the install tree with add_file.

#include <filesystem>
#include <string>

#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"
#include "tests/support/test_paths.h"

namespace kelm::test {

class installed_products_fixture {
public:
    // fixture_folder: below tests/fixtures, holding HKEY_LOCAL_MACHINE.json and HKEY_CURRENT_USER.json.
    explicit installed_products_fixture(const std::string& fixture_folder)
        : registry_("KESTRIX_REGISTRY_DIR", dir_.file("registry")) {
        std::filesystem::create_directories(dir_.file("registry"));
        for (const char* hive : {"HKEY_LOCAL_MACHINE.json", "HKEY_CURRENT_USER.json"}) {
            std::string text = read_file(kelm::test::fixtures_dir() + "/" + fixture_folder + "/" + hive);
            for (size_t at; (at = text.find("@install_root@")) != std::string::npos;)
                text.replace(at, 14, install_root());
            write_file(dir_.file("registry/") + hive, text);
        }
    }

    std::string install_root() const { return dir_.file("install"); }

    // A file (and its folders) at the path below the install tree.
    void add_file(const std::string& relative_path) const {
        const std::string path = install_root() + "/" + relative_path;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        write_file(path, "MZ");
    }

private:
    temp_dir dir_;
    scoped_environment_variable registry_;
};

}  // namespace kelm::test
