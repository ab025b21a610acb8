/*
 * Answers Windows display queries from a JSON document that describes adapters, monitors and
 * registry entries. The document is either the simulated machine's, fetched anew for each query,
 * or a fixed one built from the DRM connectors. Queries load a copy and look things up in it,
 * while changes go through one helper that edits, stores and logs them. Position changes take two
 * calls: staging records the moves, and applying carries them out and clears the list.
 */
#include "kelm/platform/display_devices.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>
#include <utility>

#include "kelm/platform/linux/display_machine.h"

namespace kelm::platform {
namespace {

using namespace machine_detail;

constexpr std::string_view monitor_list_key = "System\\CurrentControlSet\\Services\\Monitor\\Enum";
constexpr std::string_view device_key_prefix = "SYSTEM\\CurrentControlSet\\Enum\\";
constexpr std::string_view parameters_suffix = "\\Device Parameters";

// The length test comes first so that a text shorter than the prefix is simply no match.
bool starts_with_name(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && same_name(std::string(text.substr(0, prefix.size())), std::string(prefix));
}

bool ends_with_name(std::string_view text, std::string_view suffix) {
    // Without the length test the subtraction below would wrap for a text shorter than the suffix.
    return text.size() >= suffix.size() &&
           same_name(std::string(text.substr(text.size() - suffix.size())), std::string(suffix));
}

uint64_t monitor_handle(const json& adapter, size_t index) {
    // An adapter without a handle of its own gets one from its place in the list: 0x10001 for the
    // first, 0x10002 for the second. The index counts detached adapters too, so listing and lookup
    // must both number the full list to agree.
    return read_number(object_member(adapter, "monitor_handle"), 0x10001ull + index);
}

display_mode read_mode(const json& adapter) {
    const json& mode = object_member(adapter, "mode");
    display_mode result;
    result.x = static_cast<int32_t>(read_number(object_member(mode, "x")));
    result.y = static_cast<int32_t>(read_number(object_member(mode, "y")));
    result.width = static_cast<uint32_t>(read_number(object_member(mode, "width")));
    result.height = static_cast<uint32_t>(read_number(object_member(mode, "height")));
    result.bits_per_pixel = static_cast<uint32_t>(read_number(object_member(mode, "bits_per_pixel")));
    result.frequency = static_cast<uint32_t>(read_number(object_member(mode, "frequency")));
    return result;
}

display_rect rect_of(const json& adapter) {
    const display_mode mode = read_mode(adapter);
    // Right and bottom lie one past the last pixel: x 1920 with width 2560 gives left 1920 and
    // right 4480.
    return {mode.x, mode.y, mode.x + static_cast<int32_t>(mode.width), mode.y + static_cast<int32_t>(mode.height)};
}

// The result refers into the document, which must stay alive and unchanged while it is used.
const json& adapters_of(const json& document) { return array_member(object_member(document, "display"), "adapters"); }

// The primary adapter is the first attached one at the desktop's origin.
const json* primary_adapter(const json& document) {
    // Returns the address of the element, which callers compare with their own adapter pointer;
    // that works only when both come from the same loaded document.
    for (const json& adapter : adapters_of(document))
        if (is_attached(adapter) && rect_of(adapter).left == 0 && rect_of(adapter).top == 0) return &adapter;
    return nullptr;
}

// The monitor's registry entry named by a device instance path.
const json* find_registry_entry(const json& document, std::string_view instance) {
    // The first entry with a matching path wins. The pointer is good only as long as the document
    // is.
    for (const json& entry : array_member(object_member(document, "display"), "monitor_registry"))
        if (same_name(text_member(entry, "instance"), std::string(instance))) return &entry;
    return nullptr;
}

// The Windows display interface answered from a document of the machine's form: the simulated
// machine's (read at every call, changes written back) or a fixed one (read-only).
class document_display_devices final : public display_devices {
public:
    // With a machine, queries read it and changes are possible; with a fixed document, machine_
    // stays empty and that decides every later branch.
    explicit document_display_devices(simulated_machine machine) : machine_(std::move(machine)) {}
    explicit document_display_devices(json document) : fixed_(std::move(document)) {}

    bool enum_display_monitors(std::vector<display_monitor>& monitors) override {
        // Cleared before anything can fail, so a failed listing leaves no old monitors behind.
        monitors.clear();
        json document;
        // A non-zero result set in the document for this call's name makes the call fail, which
        // lets a simulated machine play a failing system.
        if (!load(document) || injected_status(document, "EnumDisplayMonitors") != 0) return false;
        const json& adapters = adapters_of(document);
        for (size_t index = 0; index < adapters.size(); ++index)
            if (is_attached(adapters[index])) monitors.push_back({monitor_handle(adapters[index], index), rect_of(adapters[index])});
        return true;
    }

    bool get_monitor_info(uint64_t monitor, display_monitor_info& info) override {
        json document;
        if (!load(document) || injected_status(document, "GetMonitorInfoA") != 0) return false;
        const json& adapters = adapters_of(document);
        // Handles are not stored between calls: they are worked out again from the current
        // document, so one whose adapter has since been detached is no longer found.
        for (size_t index = 0; index < adapters.size(); ++index) {
            const json& adapter = adapters[index];
            if (!is_attached(adapter) || monitor_handle(adapter, index) != monitor) continue;
            // The work area is the whole monitor; no space is taken off for a task bar.
            info.monitor = info.work = rect_of(adapter);
            info.flags = primary_adapter(document) == &adapter ? monitor_info_primary : 0;
            info.device_name = text_member(adapter, "name");
            return true;
        }
        return false;
    }

    bool enum_display_devices(const std::string& adapter_name, uint32_t index, display_device& device) override {
        json document;
        if (!load(document)) return false;
        const json* adapter = nullptr;
        if (adapter_name.empty()) {
            // Detached adapters count here as well, so callers can walk the index up from 0 until
            // false and see them all.
            if (index >= adapters_of(document).size()) return false;
            adapter = &adapters_of(document)[index];
            device = describe(*adapter);
            // The two flags are independent bits: the primary adapter gets 1 | 4 = 5, another
            // attached one 1, a detached one 0.
            device.state_flags = (is_attached(*adapter) ? display_device_attached_to_desktop : 0) |
                                 (primary_adapter(document) == adapter ? display_device_primary_device : 0);
            return true;
        }
        adapter = find_adapter(document, adapter_name);
        if (!adapter || index >= array_member(*adapter, "monitors").size()) return false;
        const json& monitor = array_member(*adapter, "monitors")[index];
        const json& active = object_member(monitor, "active");
        device = describe(monitor);
        device.state_flags = display_device_attached;
        // A monitor counts as active unless its entry says false, but never on a detached adapter.
        // Connected and active gives 2 | 1 = 3, connected only gives 2.
        if (is_attached(*adapter) && (!active.is_boolean() || active.get<bool>())) device.state_flags |= display_device_active;
        return true;
    }

    bool get_current_mode(const std::string& adapter_name, display_mode& mode) override {
        json document;
        if (!load(document) || injected_status(document, "EnumDisplaySettingsA") != 0) return false;
        const json* adapter = find_adapter(document, adapter_name);
        // The document may still hold a mode for a detached adapter; it is not reported, as the
        // caller would take it for a place on the desktop.
        if (!adapter || !is_attached(*adapter)) return false;
        mode = read_mode(*adapter);
        return true;
    }

    int32_t stage_display_position(const std::string& adapter_name, int32_t x, int32_t y) override {
        // This text becomes the log entry, with the result added by change(): for a move to 1920,0
        // that works, it ends in "position 1920,0, CDS_UPDATEREGISTRY | CDS_NORESET) = 0".
        const std::string call = "ChangeDisplaySettingsExA(" + adapter_name + ", position " + std::to_string(x) +
                                 "," + std::to_string(y) + ", CDS_UPDATEREGISTRY | CDS_NORESET)";
        return change("ChangeDisplaySettingsExA", call, disp_change_failed, [&](json& document) {
            // An unknown adapter is refused now, with nothing staged.
            if (!find_adapter(document, adapter_name)) return disp_change_badparam;
            // Only the wish is recorded, so the adapter's mode stays as it was until the changes
            // are applied. Staging the same adapter twice keeps both entries, and the later one
            // wins because they are applied in order.
            make_array_member(make_object_member(document, "display"), "staged")
                .push_back({{"adapter", adapter_name}, {"x", x}, {"y", y}});
            return disp_change_successful;
        });
    }

    int32_t apply_display_changes() override {
        return change("ChangeDisplaySettingsExA", "ChangeDisplaySettingsExA(NULL)", disp_change_failed, [](json& document) {
            json& display = make_object_member(document, "display");
            // The loop reads the staged list in place while it edits adapters elsewhere in the
            // same document, so the list itself must not be touched before the loop is over.
            for (const json& staged : std::as_const(make_array_member(display, "staged"))) {
                json* adapter = find_adapter(document, text_member(staged, "adapter"));
                // An adapter that has gone since it was staged is passed over; the other moves
                // still take effect.
                if (!adapter) continue;
                json& mode = make_object_member(*adapter, "mode");
                mode["x"] = read_number(object_member(staged, "x"));
                mode["y"] = read_number(object_member(staged, "y"));
                (*adapter)["attached"] = true;
            }
            // Without this, the next apply would carry out the old moves again.
            display.erase("staged");
            return disp_change_successful;
        });
    }

    bool read_registry_text(const std::string& key, const std::string& name, std::string& value) override {
        json document;
        if (!load(document)) return false;
        const std::string_view path = trimmed(key);
        // The list key is checked first because its values are numbered, unlike the named values
        // of a single device.
        if (same_name(std::string(path), std::string(monitor_list_key))) {
            const json& entries = array_member(object_member(document, "display"), "monitor_registry");
            const bool decimal = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            });
            // Any name that is not all digits becomes the list's size and so fails the range test.
            // With two entries, "1" gives the second, while "2" and "x" give false.
            const uint64_t index = decimal ? read_number(json(name), entries.size()) : entries.size();
            if (index >= entries.size()) return false;
            value = text_member(entries[index], "instance");
            return true;
        }
        if (!starts_with_name(path, device_key_prefix)) return false;
        const json* entry = find_registry_entry(document, path.substr(device_key_prefix.size()));
        // Only these two names exist as text values; any other leaves the member null and reads as
        // missing.
        const char* member = same_name(name, "Driver") ? "driver" : same_name(name, "FriendlyName") ? "friendly_name" : nullptr;
        // A member that is absent or not a string is a missing value, which differs from an empty
        // string that is present.
        if (!entry || !member || !object_member(*entry, member).is_string()) return false;
        value = text_member(*entry, member);
        return true;
    }

    bool read_registry_binary(const std::string& key, const std::string& name, std::vector<uint8_t>& value) override {
        json document;
        if (!load(document)) return false;
        std::string_view path = trimmed(key);
        if (!starts_with_name(path, device_key_prefix) || !ends_with_name(path, parameters_suffix)) return false;
        // Cuts out the instance path between the two fixed parts:
        // "SYSTEM\CurrentControlSet\Enum\DISPLAY\ABC\1\Device Parameters" leaves "DISPLAY\ABC\1".
        path = path.substr(device_key_prefix.size(), path.size() - device_key_prefix.size() - parameters_suffix.size());
        const json* entry = find_registry_entry(document, path);
        if (!entry) return false;
        // Collected apart from the result, so the caller's value stays untouched when the read
        // fails.
        std::vector<uint8_t> bytes;
        if (same_name(name, "EDID")) bytes = registry_edid(document, *entry);
        else if (same_name(name, "EDID_Override")) bytes = read_hex_bytes(object_member(*entry, "edid_override"));
        // Covers an unknown value name as well as an entry without data: both leave no bytes.
        if (bytes.empty()) return false;
        value = std::move(bytes);
        return true;
    }

    std::error_code get_logical_dpi_override(int32_t& value) override {
        json document;
        if (!load(document)) return std::make_error_code(std::errc::io_error);
        // An injected error goes out as an errno value in the system category.
        if (const int32_t error = injected_status(document, "SPI_GETLOGICALDPIOVERRIDE")) return {error, std::system_category()};
        const json& dpi = object_member(object_member(document, "display"), "dpi");
        // Recommended index 2 gives -2, so the percentage at index 3 is step 3 - 2 = 1.
        value = -static_cast<int32_t>(read_number(object_member(dpi, "recommended_index")));
        return {};
    }

    std::error_code set_logical_dpi_override(int32_t step) override {
        // Answered before change() is reached, which would report the missing machine as a plain
        // EIO.
        if (!machine_) return std::make_error_code(std::errc::operation_not_supported);
        const std::string call = "SPI_SETLOGICALDPIOVERRIDE(" + std::to_string(step) + ")";
        const int32_t error = change("SPI_SETLOGICALDPIOVERRIDE", call, EIO, [step](json& document) {
            // Only the override is stored; the recommended index stays, so the value read by
            // get_logical_dpi_override does not move with it.
            make_object_member(make_object_member(document, "display"), "dpi")["override"] = step;
            return 0;
        });
        return error ? std::error_code(error, std::system_category()) : std::error_code();
    }

private:
    // The result is a view into the key, so it must not outlive the caller's string.
    static std::string_view trimmed(const std::string& key) {
        std::string_view path = key;
        while (path.ends_with('\\')) path.remove_suffix(1);
        return path;
    }

    // Adapters and monitors share these members. The flags start at 0 because they depend on the
    // adapter's state, which the caller adds.
    static display_device describe(const json& device) {
        return {text_member(device, "name"), text_member(device, "string"), 0, text_member(device, "id"),
                text_member(device, "key")};
    }

    // Gives each query a copy of its own, so references taken into it stay valid for the whole
    // call.
    bool load(json& document) const {
        if (!machine_) {
            document = fixed_;
            return true;
        }
        return !machine_->read(document);
    }

    // A change of the simulated machine, recorded as `call` with its result; the injected result
    // for `name` replaces the change. Without a machine, or when the machine cannot be written,
    // the result is `failure`.
    int32_t change(const std::string& name, const std::string& call, int32_t failure,
                   const std::function<int32_t(json&)>& edit) {
        if (!machine_) return failure;
        int32_t result = failure;
        const std::error_code error = machine_->modify([&](json& document) {
            // The injected result is looked up first; when it is not 0, the edit never runs, yet
            // the call is still logged with that result.
            result = injected_status(document, name);
            if (result == 0) {
                // The edit works on a copy that replaces the document only on success, so an edit
                // that fails halfway leaves no trace apart from the log entry.
                json changed = document;
                result = edit(changed);
                if (result == 0) document = std::move(changed);
            }
            return call + " = " + std::to_string(result);
        });
        // The edit may have set a result of 0 before the machine failed to store it, so the
        // storage error takes precedence.
        return error ? failure : result;
    }

    // Empty means that fixed_ answers the queries and every change fails.
    std::optional<simulated_machine> machine_;
    json fixed_;
};

}  // namespace

std::unique_ptr<display_devices> open_display_devices() {
    // A named machine takes precedence over the real connectors, even when its file cannot be
    // read.
    if (auto machine = simulated_machine::from_environment()) {
        // A machine file that cannot be read is a machine without displays, never a new file.
        if (machine->check()) return std::make_unique<document_display_devices>(json::object());
        return std::make_unique<document_display_devices>(std::move(*machine));
    }
    return open_drm_display_devices("/sys/class/drm");
}

std::unique_ptr<display_devices> open_drm_display_devices(const std::string& drm_class_dir) {
    // The folder is turned into a fixed document here, so connectors plugged in later show up only
    // in a newly opened back end.
    return std::make_unique<document_display_devices>(read_drm_displays(drm_class_dir));
}

}  // namespace kelm::platform
