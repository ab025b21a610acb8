#include "kelm/socket/installer_names.h"

#include "kelm/string_utils.h"

namespace kelm::socket {

std::string get_installer_version_name(const std::string& installer_path) {
    std::string name = get_file_name(installer_path, false);
    const size_t marker = name.find("installer");
    if (marker == std::string::npos) return {};
    // "installer" and the separator after it; erase stops at the end of a shorter name.
    name.erase(marker, 10);
    return name + "_x64";
}

std::string get_installer_product_name(const std::string& installer_path) {
    const std::string name = get_file_name(installer_path, false);
    const size_t separator = name.find('_');
    return separator == std::string::npos ? std::string() : name.substr(0, separator);
}

}  // namespace kelm::socket
