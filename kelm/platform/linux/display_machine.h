#pragma once
// Private to the Linux files: the display and NVIDIA sections of the simulated machine, shared by
// display_devices.cpp (the Windows side) and nvidia_driver.cpp (the driver side). One document
// answers both, and the rules that keep them coherent live here: which adapter shows an NVIDIA
// display, how a grid layout attaches and places the adapters, which EDID Windows reads for a
// monitor. The document's form is described in tests/fixtures/machines/README.md.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kelm/platform/json.h"
#include "kelm/platform/nvidia_driver.h"
#include "kelm/platform/simulated_machine.h"
#include "kelm/platform/linux/hex_text.h"
#include "kelm/platform/linux/windows_names.h"

namespace kelm::platform::machine_detail {

using json = nlohmann::json;

// A JSON number, or a text holding a decimal or "0x" hexadecimal number; otherwise the fallback.
uint64_t read_number(const json& value, uint64_t fallback = 0);
// "0x" and eight upper-case hexadecimal digits: how ids are written back.
std::string hex_id(uint32_t value);
// Hexadecimal bytes, blanks allowed between them; a text that is not wholly that reads as none.
std::vector<uint8_t> read_hex_bytes(const json& value);

// A member of an object; an absent member, or one of another type, reads as empty.
const json& object_member(const json& object, const char* name);
const json& array_member(const json& object, const char* name);
std::string text_member(const json& object, const char* name);
// A member that is made an object (or array) when it is not one yet.
json& make_object_member(json& object, const char* name);
json& make_array_member(json& object, const char* name);

// The status injected for a call (its Windows or NVAPI name), else 0. A number is returned every
// time; {"status": s, "after": n} lets the first n calls that the call log records pass.
int32_t injected_status(const json& document, const std::string& call);

// Adapters by whole name; null when there is none.
const json* find_adapter(const json& document, const std::string& name);
json* find_adapter(json& document, const std::string& name);
bool is_attached(const json& adapter);

// One connected NVIDIA output, in GPU then output order.
struct nvidia_display {
    size_t gpu = 0;
    uint32_t output_id = 0;
    uint32_t display_id = 0;
    std::string adapter;  // the Windows adapter that shows it
    std::vector<std::string> modes;  // "1920x1080@59.94"; none listed means every mode
};

bool has_nvidia_driver(const json& document);
std::vector<nvidia_display> nvidia_displays(const json& document);
std::optional<nvidia_display> find_nvidia_display(const json& document, uint32_t display_id);
nv_gpu_handle gpu_handle(const json& document, size_t gpu);
std::optional<size_t> gpu_index(const json& document, nv_gpu_handle handle);

// The grids NVAPI reports: the kept Mosaic grids, and a grid of one for every other NVIDIA
// display on an attached adapter, in display order.
std::vector<nv_mosaic_grid> current_grids(const json& document);
// The grids become the layout: grids of several displays are kept as the Mosaic; every display
// of a grid gets its adapter attached with the grid's mode, the grids side by side from the
// desktop's origin; NVIDIA displays in no grid get their adapters detached.
void lay_out_grids(json& document, const std::vector<nv_mosaic_grid>& grids);
std::vector<nv_mosaic_grid> read_grids(const json& grids);
json write_grids(const std::vector<nv_mosaic_grid>& grids);

// The EDID that Windows keeps for a monitor's registry entry: the NVIDIA override of the output
// that shows it when one is loaded, else the monitor's own.
std::vector<uint8_t> registry_edid(const json& document, const json& entry);

// Pixels per logical inch of the desktop: 96 at the scaling step that the "dpi" section makes
// current (the recommended step moved by the override; 100, 125, ... 250, then 300, 350 ... %).
int32_t desktop_dpi(const json& document);

// A document of this form with the "display" section of the connected DRM connectors of a sysfs
// class folder (card*-*/status, enabled, edid, modes): one adapter and monitor per connector, side
// by side in name order, each with a registry entry holding the connector's EDID.
json read_drm_displays(const std::string& drm_class_dir);

}  // namespace kelm::platform::machine_detail
