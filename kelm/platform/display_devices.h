#pragma once
// The Windows display interface as the display code asks for it: monitors and their rectangles,
// display adapters and monitor devices with their flags, the current mode and position of an
// adapter, position changes, the display registry keys (the monitor list and, per monitor, its
// Driver, FriendlyName, EDID and EDID_Override values) and the desktop's DPI scaling step.
//
// Two back ends, chosen by open_display_devices: the simulated machine named by
// KESTRIX_SIMULATED_MACHINE, which answers everything and takes changes (each written back under
// its file lock and appended to its call log), and otherwise the kernel's DRM connectors under
// /sys/class/drm, read-only. Device names such as "\\.\DISPLAY1" are identifiers kept verbatim.
// NVIDIA's side of the same displays is nvidia_driver.h.

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace kelm::platform {

// State flags of a display device (DISPLAY_DEVICE_*). On a monitor device bit 0 means active.
inline constexpr uint32_t display_device_attached_to_desktop = 0x00000001;
inline constexpr uint32_t display_device_active = 0x00000001;
inline constexpr uint32_t display_device_attached = 0x00000002;  // a monitor device that is connected
inline constexpr uint32_t display_device_primary_device = 0x00000004;
inline constexpr uint32_t display_device_mirroring_driver = 0x00000008;

// MONITORINFO flag of the primary monitor.
inline constexpr uint32_t monitor_info_primary = 0x00000001;

// Results of a display settings change (DISP_CHANGE_*).
inline constexpr int32_t disp_change_successful = 0;
inline constexpr int32_t disp_change_failed = -1;
inline constexpr int32_t disp_change_badparam = -5;

struct display_rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const display_rect&) const = default;
};

// One monitor of the desktop (EnumDisplayMonitors): a handle that is never 0, and its rectangle.
struct display_monitor {
    uint64_t handle = 0;
    display_rect rect;
    bool operator==(const display_monitor&) const = default;
};

// GetMonitorInfoA with the extended record.
struct display_monitor_info {
    display_rect monitor;
    display_rect work;
    uint32_t flags = 0;       // monitor_info_primary
    std::string device_name;  // the adapter, "\\.\DISPLAY1"
};

// EnumDisplayDevicesA's record, for an adapter or a monitor device.
struct display_device {
    std::string name;    // "\\.\DISPLAY1", or "\\.\DISPLAY1\Monitor0" for a monitor device
    std::string string;  // description
    uint32_t state_flags = 0;
    std::string id;
    std::string key;
};

// The fields of an adapter's current mode that the system reads (EnumDisplaySettingsA).
struct display_mode {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits_per_pixel = 0;
    uint32_t frequency = 0;  // Hz
    bool operator==(const display_mode&) const = default;
};

class display_devices {
public:
    virtual ~display_devices() = default;

    // EnumDisplayMonitors over the whole desktop: the monitors in desktop order. False when the
    // listing failed (monitors is then empty).
    virtual bool enum_display_monitors(std::vector<display_monitor>& monitors) = 0;
    // GetMonitorInfoA. False for a handle that is no monitor now.
    virtual bool get_monitor_info(uint64_t monitor, display_monitor_info& info) = 0;
    // EnumDisplayDevicesA: with an empty adapter, adapter number `index`; otherwise monitor device
    // number `index` of that adapter. Inactive devices are listed too. False past the last one.
    virtual bool enum_display_devices(const std::string& adapter, uint32_t index, display_device& device) = 0;
    // EnumDisplaySettingsA with ENUM_CURRENT_SETTINGS. False for an adapter that is detached from
    // the desktop or unknown.
    virtual bool get_current_mode(const std::string& adapter, display_mode& mode) = 0;
    // ChangeDisplaySettingsExA(adapter, a mode whose only field is the position,
    // CDS_UPDATEREGISTRY | CDS_NORESET): the move is staged and attaches a detached adapter once
    // applied. A disp_change_ result.
    virtual int32_t stage_display_position(const std::string& adapter, int32_t x, int32_t y) = 0;
    // ChangeDisplaySettingsExA(nothing, nothing, 0): applies every staged change.
    virtual int32_t apply_display_changes() = 0;

    // Text and binary values under HKEY_LOCAL_MACHINE of the display keys:
    // "System\CurrentControlSet\Services\Monitor\Enum" (values "0", "1"...: device instance paths)
    // and "SYSTEM\CurrentControlSet\Enum\" + instance path ("Driver", "FriendlyName") with its
    // "Device Parameters" subkey ("EDID", "EDID_Override"). Keys and names compare without regard
    // to case; a trailing "\" is ignored. False when the key or the value is missing.
    virtual bool read_registry_text(const std::string& key, const std::string& name, std::string& value) = 0;
    virtual bool read_registry_binary(const std::string& key, const std::string& name,
                                      std::vector<uint8_t>& value) = 0;

    // SystemParametersInfoA(SPI_GETLOGICALDPIOVERRIDE): the value Windows gives, the negated step
    // of the recommended scaling (0 when 100 % is recommended), so that a step relative to the
    // recommended one for percentage index i is i + value.
    virtual std::error_code get_logical_dpi_override(int32_t& value) = 0;
    // SystemParametersInfoA(SPI_SETLOGICALDPIOVERRIDE, step): the scaling becomes the recommended
    // one moved by `step` entries of the percentage list. Errors carry errno values.
    virtual std::error_code set_logical_dpi_override(int32_t step) = 0;
};

// The back end for this process: the simulated machine when KESTRIX_SIMULATED_MACHINE names one,
// otherwise the DRM connectors of /sys/class/drm. The variable is read at every call.
std::unique_ptr<display_devices> open_display_devices();

// The read-only back end over a DRM class folder of the sysfs form (card*-*/status, enabled,
// edid, modes), read once when opened; an absent folder has no displays. Each connected connector
// is an adapter "\\.\DISPLAYn" (n from 1, in connector name order) with one monitor device
// and a registry entry "DISPLAY\<connector>\0" holding its EDID; changes fail.
std::unique_ptr<display_devices> open_drm_display_devices(const std::string& drm_class_dir);

}  // namespace kelm::platform
