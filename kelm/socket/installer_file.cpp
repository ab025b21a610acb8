/*
 * Decides by version texts, by signature or by both whether a file counts as one of the maker's
 * installers. The signature test depends on a shared CA file setting, so use_signature_ca_file has
 * to run before the first such test; while none is set, that test fails without looking at the
 * installer.
 */
#include "kelm/socket/installer_file.h"

#include "kelm/config_singleton.h"
#include "kelm/crypto/file_signature.h"
#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_version.h"

namespace kelm::socket {
namespace {

bool has_installer_texts(const std::string& path) {
    const std::string description = string_utils::to_lower(system::get_file_description(path));
    const std::string copyright = string_utils::to_lower(system::get_file_legal_copyright(path));
    // Both texts were lowered, so the names searched for must be lower case: "Brell Installer"
    // matches as "brell installer".
    return description.find("installer") != std::string::npos &&
           copyright.find(installer_maker_name) != std::string::npos;
}

// Trusting every root of the system would let anyone with a code-signing certificate in the
// maker's name have an installer run.
bool has_signature_roots() {
    if (!crypto::get_signature_ca_file().empty()) return true;
    static log_once reported;
    if (reported.pass())
        log_warning << "No installer is run: installer signatures are checked against a CA file of their own, "
                       "and none is configured (KESTRIX_SIGNATURE_CA_FILE, or signature_ca_file in the "
                       "agent configuration).";
    return false;
}

}  // namespace

bool is_valid_installer_file(const std::string& path, bool check_signature) {
    if (path.empty()) return false;
    if (!check_signature) return has_installer_texts(path);
    return has_signature_roots() && crypto::verify_file_signer(path);
}

bool is_signed_installer_file(const std::string& path) {
    // The text test comes first, and a file that fails it is not checked for a signature.
    return is_valid_installer_file(path, false) && is_valid_installer_file(path, true);
}

void use_signature_ca_file(const std::string& configured) {
    const std::string from_environment = config_singleton::instance().get_signature_ca_file();
    crypto::set_signature_ca_file(from_environment.empty() ? configured : from_environment);
}

}  // namespace kelm::socket
