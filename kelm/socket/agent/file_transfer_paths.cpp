/*
 * Builds the paths of received files. The final and the temporary path share one folder and both
 * keep only the last component of the offered name, so folders in that name have no effect.
 */
#include "kelm/socket/agent/file_transfer_paths.h"

#include "kelm/string_utils.h"
#include "kelm/system/system_folders.h"

namespace kelm::socket {
namespace {

constexpr const char* imported_files_folder = "Imported Files";
constexpr std::string_view partial_prefix = ".kestrix-partial-";

}  // namespace

std::string imported_files_directory() { return system::get_current_directory() + "/" + imported_files_folder; }

std::string received_file_path(const std::string& file_name) {
    return imported_files_directory() + "/" + get_file_name(file_name);
}

// Transfer 7 of setup.exe is written as .kestrix-partial-7-setup.exe; the id keeps transfers of
// equally named files apart.
std::string partial_file_path(int32_t transfer_id, const std::string& file_name) {
    return imported_files_directory() + "/" + std::string(partial_prefix) + std::to_string(transfer_id) + "-" +
           get_file_name(file_name);
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test.
bool is_partial_file_name(const std::string& name) { return name.rfind(partial_prefix, 0) == 0; }

}  // namespace kelm::socket
