// A stand-in for one of the maker's installers in the GUI nodes' tests: it notes its version
// description and its arguments, one a line, in "<its path>.ran" and ends with 0. Tests give a
// copy of it an installer's version texts and the maker's signature.

#include <fstream>
#include <string>

#include "kelm/platform/host.h"
#include "kelm/system/file_version.h"

int main(int argc, char** argv) {
    const std::string own_path = kelm::platform::executable_path();
    std::ofstream ran(own_path + ".ran");
    ran << kelm::system::get_file_description(own_path) << '\n';
    for (int i = 1; i < argc; ++i) ran << argv[i] << '\n';
    return ran.good() ? 0 : 1;
}
