// Process entry of the kestrix program: fixes the working and log folders, logs the privileges
// and the arguments, runs the options and returns their result as the exit code.

#include <string>
#include <vector>

#include "kelm/log.h"
#include "kelm/log_manager.h"
#include "kelm/platform/memory.h"
#include "kelm/socket/mesh_log_publisher.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/system_folders.h"
#include "kelm/system/process_tools.h"
#include "kelm/system/simulated_machine_check.h"
#include "kelm/timing/date_time.h"
#include "libs/kestrix/command_dispatcher.h"

// Asks hybrid-graphics drivers for the discrete NVIDIA GPU.
extern "C" {
__attribute__((visibility("default"))) int NvOptimusEnablement = 1;
}

int main(int argc, char** argv) {
    // Before any other thread allocates: what a file transfer passes through the heap goes back.
    kelm::platform::use_one_heap();
    // Every relative path (logs, command files, crash reports) is relative to the program's folder.
    kelm::system::change_directory(kelm::system::get_executable_directory());
    kelm::system::make_directories("./logs/");
    kelm::log_manager::set_log_folder("./logs/");
    kelm::socket::install_log_publisher();

    kelm::log_manager::instance().add_message(kelm::system::is_process_elevated()
                                                  ? "Running with elevated admin privileges"
                                                  : "Running with normal user privileges",
                                              kelm::log_level_info, {}, kelm::timing::date_time::now(), {});
    for (int i = 0; i < argc; ++i) kelm::log_info << "arg[" << i << "]: " << argv[i];
    kelm::system::report_unusable_simulated_machine();

    std::vector<std::string> options(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (options.empty()) options.push_back("-gui");
    const int32_t result = kestrix::run_commands(options);

    kelm::log_manager::instance().stop();
    return result;
}
