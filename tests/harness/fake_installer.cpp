// A stand-in for one of the maker's installers in the GUI nodes' tests: it notes its version
// description and its arguments, one a line, in "<its path>.ran" and ends with 0. Tests give a
// copy of it an installer's version texts and the maker's signature.

#include <filesystem>
#include <fstream>
#include <string>

#include "kelm/platform/host.h"
#include "kelm/system/file_version.h"

int main(int argc, char** argv) {
    const std::string own_path = kelm::platform::executable_path();
    const std::string ran = own_path + ".ran";
    {
        std::ofstream out(ran + ".tmp");
        out << kelm::system::get_file_description(own_path) << '\n';
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
        if (!out.flush()) return 1;
    }
    // Whole or not at all: the tests read the note as soon as it is there.
    std::error_code error;
    std::filesystem::rename(ran + ".tmp", ran, error);
    return error ? 1 : 0;
}
