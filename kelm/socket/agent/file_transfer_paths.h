#pragma once
// Where a participant keeps received files: "Imported Files" in the current folder (the
// program's own). A file is written under a temporary name beside its final one, so that no
// partial file ever stands under the final name; the temporary names of this system are
// recognisable, so that a node can remove what an earlier run left.

#include <cstdint>
#include <string>

namespace kelm::socket {

std::string imported_files_directory();
// The final path of a received file: the final component of the offered name.
std::string received_file_path(const std::string& file_name);
// The temporary path of that file while transfer_id is received.
std::string partial_file_path(int32_t transfer_id, const std::string& file_name);
bool is_partial_file_name(const std::string& name);

}  // namespace kelm::socket
