// Process entry of the kestrix program.

#include <filesystem>
#include <system_error>

#include "kelm/log.h"
#include "kelm/log_manager.h"
#include "kelm/platform/host.h"

int main(int argc, char** argv) {
    // Every relative path (logs, command files, crash reports) is relative to the program's folder.
    std::error_code error;
    const std::filesystem::path program = kelm::platform::executable_path();
    std::filesystem::current_path(program.parent_path(), error);
    std::filesystem::create_directories("logs", error);
    kelm::log_manager::set_log_folder("./logs/");

    for (int i = 1; i < argc; ++i) kelm::log_info << "Argument " << i << " : " << argv[i];
    kelm::log_manager::instance().stop();
    return 0;
}
