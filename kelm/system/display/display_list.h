#pragma once
// The machine's displays: one record per active monitor device of every desktop monitor, with
// its Windows identity, its registry data (friendly name, EDID, EDID override) and its NVIDIA
// identity. A display index anywhere in the system (exchange records, agent commands, command
// line) is a position in this list. Changing displays belongs to mosaic_control.h.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "kelm/platform/nvidia_driver.h"
#include "kelm/system/display/edid_info.h"
#include "kelm/system/display/vic_timing.h"

namespace kelm::system {

struct display_info {
    uint32_t index = 0;             // position in the list when it was added
    uint32_t monitor_index = 0;     // the device number under its adapter, inactive devices counted
    uint32_t gpu_index = 0;         // position of its GPU in the NVIDIA GPU list; 0 when not found
    uint32_t gpu_output_index = 0;  // lowest set bit of nvidia_output_id, 32 when that is 0
    uint32_t nvidia_display_id = 0;  // 0 when not an NVIDIA display
    platform::nv_gpu_handle nvidia_gpu = 0;
    uint32_t nvidia_output_id = 0;  // a one-bit mask
    uint64_t hmonitor = 0;          // shared by the devices of one monitor (clone mode)
    std::string name;               // "\\.\DISPLAY1\Monitor0"
    std::string friendly_name;
    std::string device_string;
    std::string device_id;
    std::string device_key;
    std::string display_key;  // the device instance path in the registry; empty when none matched
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    edid_info edid;  // as Windows stored it for the device; empty when none
    edid_info edid_override;

    // "03 - Projector": the index and the friendly name, else the EDID's product name trimmed,
    // else the display key name. Also the stem of the EDID files that "-dump-edid" writes.
    std::string get_name() const;
    // The hardware id of display_key (between its first and second backslash); empty when it has
    // no such part.
    std::string get_display_key_name() const;
};

// Listed by nothing; the report shows their count.
struct display_device {
    std::string device;
    std::string adapter;
};

class display_list {
public:
    // Empties the list and reads the machine's displays again. True when the NVIDIA displays were
    // all matched to records; a machine without NVIDIA driver lists its displays and gives false.
    // Failures are written to the standard error stream; a failure half-way keeps what was read.
    bool enumerate();

    // The "DISPLAY INFO" report.
    void print(std::ostream& out) const;

    const std::vector<display_info>& displays() const { return displays_; }
    std::vector<display_info>& displays() { return displays_; }
    size_t size() const { return displays_.size(); }
    bool empty() const { return displays_.empty(); }
    const display_info& operator[](size_t index) const { return displays_[index]; }

private:
    void enumerate_monitors();
    void read_registry();
    bool read_nvidia_ids();

    std::vector<display_device> devices_;
    std::vector<display_info> displays_;
};

// The order of resolution lists: largest width first, then height, refresh and VIC.
void sort_vic_timings(std::vector<vic_timing>& timings);

}  // namespace kelm::system
