/*
 * Keeps the state of a simulated machine in one JSON file, whose path comes from the environment,
 * and records each modification in a log inside that document. Reads take no lock. Both forms of
 * modify() end in one locked update that applies the change, appends the action's name and writes
 * the document back, so a change and its log entry are stored together.
 */
#include "kelm/platform/simulated_machine.h"

#include <cstdlib>

#include "kelm/platform/json.h"
#include "kelm/platform/shared_file.h"

namespace kelm::platform {
namespace {

constexpr const char* call_log_key = "call_log";

// Blank text counts as an empty object. On bad JSON, or JSON that is not an object, document keeps
// its former value.
std::error_code parse_document(const std::string& text, nlohmann::json& document) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        document = nlohmann::json::object();
        return {};
    }
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object()) return std::make_error_code(std::errc::bad_message);
    document = std::move(parsed);
    return {};
}

}  // namespace

std::optional<simulated_machine> simulated_machine::from_environment() {
    const char* path = std::getenv("KESTRIX_SIMULATED_MACHINE");
    if (!path || !*path) return std::nullopt;
    return simulated_machine(path);
}

std::error_code simulated_machine::read(nlohmann::json& document) const {
    std::string text;
    bool exists = false;
    std::error_code error = read_shared_file(path_, text, exists);
    // read_shared_file does not treat a missing file as an error, but here it is one.
    if (!error && !exists) error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (!error) error = parse_document(text, document);
    // After a failure the caller still holds an object, never the remains of an earlier one.
    if (error) document = nlohmann::json::object();
    return error;
}

std::error_code simulated_machine::check() const {
    nlohmann::json document;
    return read(document);
}

std::error_code simulated_machine::modify(const std::string& action,
                                          const std::function<void(nlohmann::json&)>& change) {
    return modify([&](nlohmann::json& document) {
        // An empty function is allowed: the action is then logged without any other change.
        if (change) change(document);
        return action;
    });
}

std::error_code simulated_machine::modify(const std::function<std::string(nlohmann::json&)>& change) {
    // Checked before the lock, whose file would otherwise be made beside a mistyped path.
    if (const std::error_code error = check()) return error;
    return update_shared_file(path_, [&](std::string& text) {
        nlohmann::json document;
        // The text is parsed again under the lock, since another process may have replaced the
        // file after check().
        if (const std::error_code error = parse_document(text, document)) return error;
        // The action is returned by the change itself, so its text can depend on what was found in
        // the document. The change must leave the document an object, or the lookup by key below
        // throws.
        const std::string action = change(document);
        // Looking up an absent key adds it as null, so a missing log and one of the wrong type
        // both start again as an empty array.
        if (!document[call_log_key].is_array()) document[call_log_key] = nlohmann::json::array();
        document[call_log_key].push_back(action);
        text = document.dump(2) + "\n";
        return std::error_code();
    }, shared_file_absent::is_an_error);
}

std::vector<std::string> simulated_machine::call_log() const {
    nlohmann::json document;
    std::vector<std::string> actions;
    // An unreadable file gives an empty log, the same as a machine on which nothing was done;
    // check() tells the two apart.
    if (read(document)) return actions;
    const auto found = document.find(call_log_key);
    if (found == document.end() || !found->is_array()) return actions;
    for (const auto& action : *found)
        if (action.is_string()) actions.push_back(action.get<std::string>());
    return actions;
}

}  // namespace kelm::platform
