#include "kelm/socket/installer_file.h"

#include "kelm/crypto/file_signature.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_version.h"

namespace kelm::socket {

bool is_valid_installer_file(const std::string& path, bool check_signature) {
    if (path.empty()) return false;
    if (check_signature) return crypto::verify_file_signer(path);
    const std::string description = string_utils::to_lower(system::get_file_description(path));
    const std::string copyright = string_utils::to_lower(system::get_file_legal_copyright(path));
    return description.find("installer") != std::string::npos &&
           copyright.find(installer_maker_name) != std::string::npos;
}

}  // namespace kelm::socket
