#pragma once
// The display records that nodes exchange (in agent commands and announcements) and that
// mosaic_control hands to its users: one display, an EDID for some displays, a Mosaic layout and
// an identification request. Plain values, written and read in the tagged text form. Building
// them from the machine's displays belongs to mosaic_control.h.

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "kelm/system/display/edid_info.h"

namespace kelm::system {

struct basic_display_data {
    uint32_t display_idx = 0;  // position in its node's display list
    uint32_t monitor_idx = 0;
    uint32_t gpu_idx = 0;
    uint32_t gpu_out_idx = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t w = 0;
    uint32_t h = 0;
    edid_info edid;

    bool operator==(const basic_display_data&) const = default;
};

// An EDID to load as override; an empty edid removes the override, no displays means all.
struct basic_edid_data {
    edid_info edid;
    std::vector<uint32_t> displays;

    bool operator==(const basic_edid_data&) const = default;
};

struct basic_mosaic_data {
    uint32_t topo_cols = 0;
    uint32_t topo_rows = 0;
    uint32_t display_w = 0;
    uint32_t display_h = 0;
    uint32_t refresh_rate_mHz = 0;
    // Display indices row by row from the top left: entry r * topo_cols + c is row r, column c.
    std::vector<uint32_t> display_order;
    bool enabled = false;  // the grid holds more than one display
    bool uses_multiple_gpus = false;

    // True when uses_multiple_gpus is set or the displays named by display_order (indices past
    // the list ignored) sit on more than one GPU.
    bool spans_multiple_gpus(const std::vector<basic_display_data>& displays) const;

    bool operator==(const basic_mosaic_data&) const = default;
};

struct basic_display_ident_data {
    uint32_t display_idx = 0;
    int32_t desktop_x = 0;
    int32_t desktop_y = 0;
    int32_t mosaic_x = 0;
    int32_t mosaic_y = 0;

    bool operator==(const basic_display_ident_data&) const = default;
};

// No entries means: hide the identification.
struct basic_displays_ident_data {
    uint32_t max_displays = 0;  // the node's display count, the scale of the identification colours
    std::vector<basic_display_ident_data> displays;

    bool operator==(const basic_displays_ident_data&) const = default;
};

// Each writer writes the record as one element named after its type.
std::ostream& write_basic_display_data(const basic_display_data& record, std::ostream& stream);
std::ostream& write_basic_edid_data(const basic_edid_data& record, std::ostream& stream);
std::ostream& write_basic_mosaic_data(const basic_mosaic_data& record, std::ostream& stream);
std::ostream& write_basic_displays_ident_data(const basic_displays_ident_data& record, std::ostream& stream);

// Each reader reads the record's element when it comes next in the stream; give it a fresh
// record: absent fields keep their values and lists append. The edid is replaced by whatever
// hex bytes the element holds (empty when it is absent), valid EDID or not.
void read_basic_display_data(basic_display_data& record, std::istream& stream);
void read_basic_edid_data(basic_edid_data& record, std::istream& stream);
void read_basic_mosaic_data(basic_mosaic_data& record, std::istream& stream);
void read_basic_displays_ident_data(basic_displays_ident_data& record, std::istream& stream);

}  // namespace kelm::system
