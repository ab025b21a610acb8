/*
 * Stores the taskbar's visibility as a flag in the simulated machine's JSON document and reads it
 * back; without a simulated machine neither function has an effect or an answer.
 */
#include "kelm/platform/taskbar.h"

#include "kelm/platform/json.h"
#include "kelm/platform/simulated_machine.h"

namespace kelm::platform {
namespace {

constexpr const char* section = "machine";
constexpr const char* visible_key = "taskbar_visible";

}  // namespace

bool set_taskbar_visible(bool visible, std::error_code& error) {
    error.clear();
    auto machine = simulated_machine::from_environment();
    // False with error still clear: this tells a missing simulated machine from a failed modify.
    if (!machine) return false;
    error = machine->modify(visible ? "show_taskbar" : "hide_taskbar", [visible](nlohmann::json& document) {
        // Indexing a string or number by key would throw, so a section of another type is replaced
        // first.
        if (!document[section].is_object()) document[section] = nlohmann::json::object();
        document[section][visible_key] = visible;
    });
    return !error;
}

std::optional<bool> is_taskbar_visible() {
    auto machine = simulated_machine::from_environment();
    nlohmann::json document;
    if (!machine || machine->read(document)) return std::nullopt;
    const auto found = document.find(section);
    if (found == document.end() || !found->is_object()) return true;
    const auto visible = found->find(visible_key);
    // Only a stored boolean false means hidden.
    return visible == found->end() || !visible->is_boolean() || visible->get<bool>();
}

}  // namespace kelm::platform
