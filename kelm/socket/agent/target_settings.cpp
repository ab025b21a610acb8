/*
 * Turns the target's settings from text into values and back. Argument lines and start options
 * share one tokenizer, split_target_arguments, which cuts at white space and knows no quoting, so
 * a value containing a blank becomes two tokens. Edits rebuild the line from its tokens, while the
 * start options are walked with an index that read_element moves forward. No state is kept between
 * calls; damaged start options are reported and leave their fields unchanged.
 */
#include "kelm/socket/agent/target_settings.h"

#include <array>
#include <charconv>

#include "kelm/log.h"
#include "kelm/socket/adapters.h"
#include "kelm/socket/agent/startup_shortcut.h"
#include "kelm/string_utils.h"
#include "kelm/system/installed_products.h"
#include "kelm/system/registry.h"

namespace kelm::socket {
namespace {

// Compares plain characters instead of calling std::isspace, which depends on the locale and is
// undefined for negative char values such as UTF-8 bytes.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string join_tokens(const std::vector<std::string>& tokens) {
    std::string line;
    for (const auto& token : tokens) {
        if (!line.empty()) line += ' ';
        line += token;
    }
    return line;
}

// Strict on purpose: "true", "01" or an empty token is refused and value stays untouched.
bool read_value(const std::string& token, bool& value) {
    if (token != "0" && token != "1") return false;
    value = token == "1";
    return true;
}

bool read_value(const std::string& token, int64_t& value) {
    const char* last = token.data() + token.size();
    const auto result = std::from_chars(token.data(), last, value);
    // The whole token must be the number: "10000" reads, while "10000ms" stops early at 'm' and is
    // refused, as are an empty token and one beyond 64 bits.
    return result.ec == std::errc() && result.ptr == last;
}

// One element after its opening tag: the value, then the closing tag. The field keeps its value
// unless both are right.
template <typename value_type>
void read_element(const std::vector<std::string>& tokens, size_t& next, const std::string& tag, value_type& field) {
    // Takes the token whatever it is. For an empty element, <a> </a>, the closing tag is taken as
    // the value, both checks fail, and reading resumes at the token after it.
    const std::string value = next < tokens.size() ? tokens[next++] : std::string();
    const std::string closing = "</" + tag + ">";
    const std::string closing_token = next < tokens.size() ? tokens[next] : std::string();
    value_type read{};
    const bool value_read = read_value(value, read);
    // A size of one byte tells the bool fields from the int64_t ones, which only selects the
    // wording of the message.
    assert_handler(value_read, ("value of <" + tag + "> is " + (sizeof(value_type) == 1 ? "0 or 1" : "a number")).c_str(),
                   KELM_FILE_TEXT, __LINE__, nullptr);
    const bool closed = closing_token == closing;
    assert_handler(closed, ("token == \"" + closing + "\"").c_str(), KELM_FILE_TEXT, __LINE__, nullptr);
    // A missing closing tag is not consumed: it may be the next element's opening tag.
    if (closed) ++next;
    if (value_read && closed) field = read;
}

}  // namespace

std::vector<std::string> split_target_arguments(std::string_view line) {
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_blank(line[at])) ++at;
        const size_t start = at;
        while (at < line.size() && !is_blank(line[at])) ++at;
        // Trailing blanks leave start at the end of the line; without this test they would add an
        // empty token.
        if (at > start) tokens.emplace_back(line.substr(start, at - start));
    }
    return tokens;
}

std::string edit_target_arguments(std::string_view line, const std::string& option,
                                  const std::optional<std::string>& value, bool enabled) {
    std::vector<std::string> tokens = split_target_arguments(line);
    for (auto it = tokens.begin(); it != tokens.end(); ++it) {
        if (*it != option) continue;
        it = tokens.erase(it);
        // The first erase left the iterator on the old value, or at the end when the option came
        // last. The second erase invalidates it, so the loop has to break here.
        if (value && it != tokens.end()) tokens.erase(it);
        break;
    }
    if (enabled) {
        tokens.push_back(option);
        if (value) tokens.push_back(*value);
    }
    return join_tokens(tokens);
}

std::vector<std::string> target_argument_vector(const std::string& executable, std::string_view line,
                                                uint32_t network_id) {
    std::vector<std::string> arguments = split_target_arguments(line);
    arguments.insert(arguments.begin(), executable);
    // Searches the raw line, not its tokens, so a subnet typed by the operator takes precedence
    // over network_id.
    if (line.find(subnet_option) == std::string_view::npos) {
        arguments.emplace_back(subnet_option);
        arguments.push_back(ipv4_to_string(network_id));
    }
    return arguments;
}

std::string sanitize_project_name(std::string_view name) {
    static constexpr std::string_view replaced = "!@#$%^&*?<>:;'`\t\n\r";
    std::string result(name);
    for (char& c : result)
        if (replaced.find(c) != std::string_view::npos) c = '_';
    return result;
}

std::string get_product_display_name(const product_version_info& version) {
    if (!version.has_version()) return "No QAV Products";
    return version.get_base_name() + "_x64";
}

std::string get_installed_agent_path() {
    std::string folder;
    if (!system::get_registry_value(system::get_product_registry_key(get_application_name()), "InstallDir", folder,
                                    system::registry_root::hklm))
        return {};
    return join_path(folder, get_application_name(), ".exe");
}

std::string write_start_options(const start_options& options) {
    const auto element = [](const char* tag, const std::string& value) {
        // The line feeds separate tag and value into tokens; without them read_start_options would
        // see one unknown token and skip it.
        return std::string("<") + tag + ">\n" + value + "\n</" + tag + ">\n";
    };
    return element("auto_run_kx", options.auto_run_kx ? "1" : "0") +
           element("auto_run_target", options.auto_run_target ? "1" : "0") +
           element("auto_run_target_timeout", std::to_string(options.auto_run_target_timeout)) +
           element("quit_target_timeout", std::to_string(options.quit_target_timeout));
}

start_options read_start_options(std::string_view value) {
    start_options options;
    const std::vector<std::string> tokens = split_target_arguments(value);
    for (size_t next = 0; next < tokens.size();) {
        // Stray values and closing tags match no branch and are passed over one token at a time.
        // When an element is repeated, the last one that reads correctly wins.
        const std::string& token = tokens[next++];
        if (token == "<auto_run_kx>")
            read_element(tokens, next, "auto_run_kx", options.auto_run_kx);
        else if (token == "<auto_run_target>")
            read_element(tokens, next, "auto_run_target", options.auto_run_target);
        else if (token == "<auto_run_target_timeout>")
            read_element(tokens, next, "auto_run_target_timeout", options.auto_run_target_timeout);
        else if (token == "<quit_target_timeout>")
            read_element(tokens, next, "quit_target_timeout", options.quit_target_timeout);
    }
    return options;
}

}  // namespace kelm::socket
