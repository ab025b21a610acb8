#pragma once
// The target application's settings as text: its argument line and the argument vector it is
// started with, project names, product display names, and the start options that peers send.
// Stateless; the agent applies the results under its mutex.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelm/product_version_info.h"

namespace kelm::socket {

// The target's option that names the subnet of its core communications.
inline constexpr const char* subnet_option = "-subnet";

// The argument line cut at white space, empty pieces dropped.
std::vector<std::string> split_target_arguments(std::string_view line);

// The line with its first `option` token removed (and, when a value is given, the token after
// it, whatever it is); then, when enabled, the option and its value appended. Tokens joined with
// single blanks.
std::string edit_target_arguments(std::string_view line, const std::string& option,
                                  const std::optional<std::string>& value, bool enabled);

// How the target is started: the executable, the argument line's tokens and, unless the line
// mentions "-subnet" anywhere, "-subnet" and the dotted network id.
std::vector<std::string> target_argument_vector(const std::string& executable, std::string_view line,
                                                uint32_t network_id);

// Every one of "!@#$%^&*?<>:;'`", tab, line feed and carriage return as "_".
std::string sanitize_project_name(std::string_view name);

// The version's base name and "_x64"; "No QAV Products" for a record without a version.
std::string get_product_display_name(const product_version_info& version);

// The agent's own executable as its installer registered it: InstallDir of "QAV Kestrix" in the
// local machine's registry, joined with "QAV Kestrix.exe"; empty when it is not registered.
std::string get_installed_agent_path();

struct start_options {
    bool auto_run_kx = false;
    bool auto_run_target = false;
    int64_t auto_run_target_timeout = 10000;  // ms
    int64_t quit_target_timeout = 20000;      // ms

    bool operator==(const start_options&) const = default;
};

// The value of command 10: four elements, each an opening tag line, the value and a closing
// tag line, in the order of the fields.
std::string write_start_options(const start_options& options);
// Reads those elements among white-space separated tokens; other tokens are skipped. A value
// that does not read, or a closing tag that does not follow its value, is reported through the
// assertion and leaves that field at its default; reading goes on.
start_options read_start_options(std::string_view value);

}  // namespace kelm::socket
