/*
 * Builds the display list in three passes and prints it. The first pass creates a record for each
 * active device of each desktop monitor; the registry pass and the NVIDIA pass only fill in
 * records that exist, so they have to run after it. Registry entries are matched by driver text
 * inside the device id, NVIDIA displays by the adapter at the start of the device name. Failures
 * go to standard error and leave the records made so far in place, and only the NVIDIA pass
 * decides the result of enumerate.
 */
#include "kelm/system/display/display_list.h"

#include <algorithm>
#include <bit>
#include <iostream>
#include <memory>
#include <tuple>

#include "kelm/platform/display_devices.h"
#include "kelm/string_utils.h"

namespace kelm::system {

namespace {

constexpr const char* monitor_enum_key = "System\\CurrentControlSet\\Services\\Monitor\\Enum\\";
constexpr const char* device_enum_key = "SYSTEM\\CurrentControlSet\\Enum\\";
constexpr const char* indent = "  ";

// "Generic PnP Monitor;(DELL U2415)" names the monitor "DELL U2415".
std::string friendly_name_of(const std::string& value) {
    // Searching from the end takes the text after the last semicolon, also when the part before it
    // contains semicolons. Without one the result is empty, and get_name falls back to the EDID.
    const size_t semicolon = value.rfind(';');
    if (semicolon == std::string::npos) return {};
    std::string part = value.substr(semicolon + 1);
    // The part is the tail of value, so the closing bracket found on value is its own last
    // character. With both brackets present it has at least two characters and size() - 2 can't
    // wrap.
    if (part.starts_with('(') && value.ends_with(')')) part = part.substr(1, part.size() - 2);
    return part;
}

// The adapter "\\.\DISPLAY1" shows the devices "\\.\DISPLAY1\..." and never "\\.\DISPLAY10\...".
bool belongs_to_adapter(const std::string& device_name, const std::string& adapter) {
    return device_name.starts_with(adapter) &&
           (device_name.size() == adapter.size() || device_name[adapter.size()] == '\\');
}

void write_nvidia_failure(const char* call, platform::nv_status status) {
    std::cerr << call << " failed: " << platform::nv_get_error_message(status) << std::endl;
}

// The last byte is shown as a quick mark for telling two EDIDs apart, as an EDID block ends in its
// checksum. An empty EDID has no last byte to read and shows 0x00.
std::string edid_summary(const edid_info& edid) {
    return string_format("%s (%zu bytes, ...0x%02X)", edid.check_header() ? "Valid" : "Invalid",
                                       edid.size(), edid.empty() ? 0u : unsigned{edid.bytes().back()});
}

// NvAPI_Unload once the NVIDIA phase ends, on every path.
class nvidia_session {
public:
    nvidia_session() = default;
    // A copy would unload the library a second time when it is destroyed.
    nvidia_session(const nvidia_session&) = delete;
    nvidia_session& operator=(const nvidia_session&) = delete;
    ~nvidia_session() { platform::nv_unload(); }
};

}  // namespace

std::string display_info::get_name() const {
    std::string label = friendly_name;
    // The product name is trimmed before the test, so one made of blanks counts as empty and the
    // key name is tried next.
    if (label.empty()) label = string_utils::trim(edid.get_product_name());
    if (label.empty()) label = get_display_key_name();
    return string_format("%02d - %s", static_cast<int>(index), label.c_str());
}

std::string display_info::get_display_key_name() const {
    const size_t first = display_key.find('\\');
    if (first == std::string::npos) return {};
    const size_t second = display_key.find('\\', first + 1);
    if (second == std::string::npos) return {};
    // For "DISPLAY\ABC1234\5" the backslashes are at 7 and 15, so 7 characters from position 8 are
    // taken: "ABC1234".
    return display_key.substr(first + 1, second - first - 1);
}

bool display_list::enumerate() {
    // Clearing first keeps records of an earlier call from being matched again or listed twice.
    devices_.clear();
    displays_.clear();
    enumerate_monitors();
    read_registry();
    return read_nvidia_ids();
}

void display_list::enumerate_monitors() {
    const std::unique_ptr<platform::display_devices> devices = platform::open_display_devices();
    std::vector<platform::display_monitor> monitors;
    // A failed call is reported but does not end the pass; the loop runs over whatever monitors
    // were delivered.
    if (!devices->enum_display_monitors(monitors)) std::cerr << "Error calling EnumDisplayMonitors()" << std::endl;
    for (const platform::display_monitor& monitor : monitors) {
        platform::display_monitor_info info;
        // A monitor whose info can't be read is not dropped: its devices are still asked for, with
        // an empty name.
        if (!devices->get_monitor_info(monitor.handle, info)) {
            std::cerr << "GetMonitorInfoA() failed." << std::endl;
            info.device_name.clear();
        }
        platform::display_device device;
        // n advances over inactive devices too, so monitor_index can have gaps while index has
        // none. With device 0 inactive and device 1 active, the first record gets index 0 and
        // monitor_index 1.
        for (uint32_t n = 0; devices->enum_display_devices(info.device_name, n, device); ++n) {
            if (!(device.state_flags & platform::display_device_active)) continue;
            display_info& display = displays_.emplace_back();
            // The record is already in the list here, so its position is the size less one.
            display.index = static_cast<uint32_t>(displays_.size() - 1);
            display.monitor_index = n;
            display.hmonitor = monitor.handle;
            display.name = device.name;
            display.device_string = device.string;
            display.device_id = device.id;
            display.device_key = device.key;
            // The rectangle belongs to the monitor, so devices that share a monitor get the same
            // position and size.
            display.x = monitor.rect.left;
            display.y = monitor.rect.top;
            // The subtraction is done in 64 bits because the difference of two 32-bit edges may
            // not fit in 32.
            display.w = static_cast<int32_t>(int64_t{monitor.rect.right} - monitor.rect.left);
            display.h = static_cast<int32_t>(int64_t{monitor.rect.bottom} - monitor.rect.top);
        }
    }
}

void display_list::read_registry() {
    const std::unique_ptr<platform::display_devices> devices = platform::open_display_devices();
    std::string instance_path;
    // The values are named "0", "1", "2" and so on, and the first number that can't be read ends
    // the pass. Each holds the instance path of a monitor device, which is appended to the device
    // key below.
    for (uint32_t n = 0; devices->read_registry_text(monitor_enum_key, std::to_string(n), instance_path); ++n) {
        const std::string key = device_enum_key + instance_path;
        std::string driver;
        if (!devices->read_registry_text(key, "Driver", driver)) continue;
        const auto found = std::find_if(displays_.begin(), displays_.end(), [&driver](const display_info& display) {
            // The Driver value is a class id with a number, such as "{...}\0001", and the device
            // id from the monitor pass ends with the same text. The first record that contains it
            // gets the data.
            return display.device_id.find(driver) != std::string::npos;
        });
        if (found == displays_.end()) {
            std::cerr << "Error retrieving display by id '" << driver << "'" << std::endl;
            std::cerr << "Might be a disconnected display." << std::endl;
            continue;
        }
        // Stored before the other reads, so get_display_key_name works even when the friendly name
        // and the EDID are missing.
        found->display_key = instance_path;
        std::string friendly;
        if (devices->read_registry_text(key, "FriendlyName", friendly) && !friendly.empty())
            found->friendly_name = friendly_name_of(friendly);
        const std::string parameters = key + "\\Device Parameters";
        // The bytes are read straight into the record. A failure is reported, but the override is
        // still tried.
        if (!devices->read_registry_binary(parameters, "EDID", found->edid.bytes()))
            std::cerr << "Error reading EDID for " << found->name << std::endl;
        // The result is ignored because an override is optional, and its absence is no error.
        devices->read_registry_binary(parameters, "EDID_Override", found->edid_override.bytes());
    }
}

bool display_list::read_nvidia_ids() {
    // This returns before the session object exists, so nv_unload runs only after a successful
    // nv_initialize.
    if (const platform::nv_status status = platform::nv_initialize(); status != platform::nv_ok) {
        write_nvidia_failure("NvAPI_Initialize()", status);
        return false;
    }
    const nvidia_session session;
    std::vector<platform::nv_gpu_handle> gpus;
    if (const platform::nv_status status = platform::nv_enum_physical_gpus(gpus); status != platform::nv_ok) {
        // The end of the enumeration here means that there is no NVIDIA GPU. That gives false like
        // an error, but without a message.
        if (status != platform::nv_end_enumeration) write_nvidia_failure("NvAPI_EnumPhysicalGPUs()", status);
        return false;
    }
    for (uint32_t i = 0;; ++i) {
        platform::nv_display_handle handle = 0;
        platform::nv_status status = platform::nv_enum_nvidia_display_handle(i, handle);
        // The regular way out, and the only one that gives true. It is also reached at once when
        // the driver has no displays to list.
        if (status == platform::nv_end_enumeration) return true;
        if (status != platform::nv_ok) {
            write_nvidia_failure("NvAPI_EnumNvidiaDisplayHandle()", status);
            return false;
        }
        std::string adapter;
        if (status = platform::nv_get_associated_nvidia_display_name(handle, adapter); status != platform::nv_ok) {
            write_nvidia_failure("NvAPI_GetAssociatedNvidiaDisplayName()", status);
            return false;
        }
        uint32_t display_id = 0;
        if (status = platform::nv_disp_get_display_id_by_display_name(adapter, display_id); status != platform::nv_ok) {
            write_nvidia_failure("NvAPI_DISP_GetDisplayIdByDisplayName()", status);
            return false;
        }
        // Only the first record under the adapter is filled in; further devices of the same
        // adapter keep an NVIDIA display id of 0.
        const auto found = std::find_if(displays_.begin(), displays_.end(), [&adapter](const display_info& display) {
            return belongs_to_adapter(display.name, adapter);
        });
        if (found == displays_.end()) {
            std::cerr << "Failed to find a match for NVIDIA display '" << adapter << "'." << std::endl;
            return false;
        }
        // Stored before the GPU lookup, so a display whose lookup fails keeps its id. That failure
        // moves on to the next display and does not by itself make the result false.
        found->nvidia_display_id = display_id;
        platform::nv_gpu_handle gpu = 0;
        uint32_t output_id = 0;
        status = platform::nv_sys_get_gpu_and_output_id_from_display_id(display_id, gpu, output_id);
        if (status != platform::nv_ok) {
            write_nvidia_failure("NvAPI_SYS_GetGpuAndOutputIdFromDisplayId()", status);
            continue;
        }
        const auto gpu_position = std::find(gpus.begin(), gpus.end(), gpu);
        // gpus keeps the driver's order, which is what gives gpu_index its meaning.
        found->gpu_index = gpu_position == gpus.end() ? 0 : static_cast<uint32_t>(gpu_position - gpus.begin());
        // The mask becomes a bit number: 0x00000004 gives 2 and 0x00000100 gives 8.
        found->gpu_output_index = static_cast<uint32_t>(std::countr_zero(output_id));
        found->nvidia_gpu = gpu;
        found->nvidia_output_id = output_id;
    }
}

void display_list::print(std::ostream& out) const {
    out << "DISPLAY INFO" << std::endl << std::endl;
    out << devices_.size() << " devices:" << std::endl << "---" << std::endl;
    for (const display_device& device : devices_) out << device.device << " on " << device.adapter << std::endl;
    out << std::endl;
    out << displays_.size() << " displays:" << std::endl << "---" << std::endl;
    // The number after "#" is the present position, while "Display: #" is the index stored on
    // adding. They differ once a caller has reordered the list through the non-const displays().
    for (size_t i = 0; i < displays_.size(); ++i) {
        const display_info& d = displays_[i];
        out << "#" << i << ": " << d.device_string << std::endl;
        out << indent << "Name: " << d.name << std::endl;
        out << indent << "Display: #" << d.index << std::endl;
        out << indent << "Monitor: #" << d.monitor_index << std::endl;
        out << indent << "Friendly Name: " << d.friendly_name << std::endl;
        out << indent << "Display Key Name: " << d.get_display_key_name() << std::endl;
        out << indent << "Path Prefix: " << d.get_name() << std::endl;
        out << indent << "GPU: #" << d.gpu_index << "," << d.gpu_output_index << std::endl;
        out << indent << string_format("NVIDIA Display Id: 0x%08X", d.nvidia_display_id) << std::endl;
        // The cast makes the argument match %llX, whatever integer type the handle has.
        out << indent
            << string_format("NVIDIA Physical GPU: %016llX",
                                           static_cast<unsigned long long>(d.nvidia_gpu))
            << std::endl;
        out << indent << string_format("NVIDIA Output Id: 0x%08X", d.nvidia_output_id) << std::endl;
        // Only the low 32 bits of the 64-bit handle are shown.
        out << indent << string_format("Win32 HMONITOR: 0x%08X", static_cast<uint32_t>(d.hmonitor))
            << std::endl;
        out << indent << "Device Id: " << d.device_id << std::endl;
        out << indent << "Device Key: " << d.device_key << std::endl;
        out << indent << "Display Key: " << d.display_key << std::endl;
        out << indent << d.w << "x" << d.h << "@" << d.x << "," << d.y << std::endl;
        out << indent << "EDID: " << edid_summary(d.edid) << std::endl;
        out << indent << "EDID Override: " << edid_summary(d.edid_override) << std::endl;
    }
    out << std::endl;
}

void sort_vic_timings(std::vector<vic_timing>& timings) {
    // Comparing with > puts the largest first, and a later field counts only when the earlier ones
    // are equal: 1920 x 1080 at 60 comes before the same size at 50, and both before 1280 x 720.
    // Entries equal in all four fields may end up in either order.
    std::sort(timings.begin(), timings.end(), [](const vic_timing& a, const vic_timing& b) {
        return std::tie(a.width, a.height, a.refresh, a.vic) > std::tie(b.width, b.height, b.refresh, b.vic);
    });
}

}  // namespace kelm::system
