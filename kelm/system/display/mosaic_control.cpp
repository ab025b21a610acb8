/*
 * Keeps a snapshot of the displays and the Mosaic layout, translates it to and from exchange
 * records, and applies changes through the driver wrapper, the display adapters and the desktop
 * scaling. Getters answer from the snapshot and do not ask the driver. Operations that alter the
 * layout or attach displays take the mutex, act, call reread() to bring the snapshot up to date,
 * release the mutex and then fire the changed callback. Work for other nodes is passed to the
 * installed callback slots, with no use of the snapshot.
 */
#include "kelm/system/display/mosaic_control.h"

#include <algorithm>
#include <limits>

#include "kelm/log.h"
#include "kelm/platform/display_devices.h"
#include "kelm/string_utils.h"
#include "kelm/system/display/desktop_scaling.h"
#include "kelm/system/display/nvapi_wrapper.h"

namespace kelm::system {

// Guarded by the mutex. reread() renews the display list and the layout together, so that the
// driver ids in the layout can be looked up in the list.
struct mosaic_control::state {
    display_list displays;
    gl::nvapi_mosaic_info mosaic;
    // True from a request with entries until one without; it records the request, not what is
    // visible on the screen.
    bool identification_shown = false;
};

namespace {

constexpr int32_t default_scaling_percent = 100;
constexpr uint32_t mosaic_bits_per_pixel = 32;

// Why a layout cannot be applied on these displays; empty when it can. Nothing outside the
// order or the display list is ever read.
std::string check_layout(const basic_mosaic_data& layout, const display_list& displays) {
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass both size
    // checks.
    const uint64_t cells = uint64_t{layout.topo_rows} * layout.topo_cols;
    if (cells > platform::nv_mosaic_max_displays)
        return string_format("%u x %u displays asked, at most %u supported", layout.topo_cols, layout.topo_rows,
                             platform::nv_mosaic_max_displays);
    // A longer order is accepted and its tail ignored: a 2 x 2 layout with six entries uses the
    // first four.
    if (cells > layout.display_order.size())
        return string_format("display order holds %zu entries for %u x %u displays", layout.display_order.size(),
                             layout.topo_cols, layout.topo_rows);
    for (size_t k = 0; k < cells; ++k)
        if (layout.display_order[k] >= displays.size())
            return string_format("display index %u out of range (%zu displays)", layout.display_order[k],
                                 displays.size());
    return {};
}

}  // namespace

mosaic_control::mosaic_control() : state_(std::make_unique<state>()) {
    // Nobody else can hold the object yet; the lock keeps to the rule that reread() runs with the
    // mutex held.
    std::lock_guard lock(mutex_);
    reread();
}

// Members go in reverse order: callbacks, then the implementation (layout and display list).
mosaic_control::~mosaic_control() = default;

// Both reads are made before the results are combined. Joining the calls directly with && would
// skip the layout read whenever the enumeration failed.
bool mosaic_control::reread() {
    const bool enumerated = state_->displays.enumerate();
    const bool mosaic_read = gl::nvapi_wrapper::instance().get_mosaic(state_->mosaic);
    return enumerated && mosaic_read;
}

// Call it without the mutex: copy_slot() locks it, and a std::mutex must not be locked twice by
// one thread. The local copy also keeps the callable alive if another thread replaces the slot
// during the call.
void mosaic_control::fire_changed() const {
    if (const changed_callback changed = copy_slot(&callbacks::changed)) changed();
}

// The member pointer selects both the slot and its type, so one template serves slots of different
// signatures.
template <typename slot_type>
slot_type mosaic_control::copy_slot(slot_type callbacks::*slot) const {
    std::lock_guard lock(mutex_);
    return callbacks_.*slot;
}

template <typename slot_type>
void mosaic_control::store_slot(slot_type callbacks::*slot, slot_type callback) {
    std::lock_guard lock(mutex_);
    callbacks_.*slot = std::move(callback);
}

bool mosaic_control::refresh() {
    bool read = false;
    {
        std::lock_guard lock(mutex_);
        read = reread();
    }
    // Fired whatever the reads gave; only the return value tells of a failure.
    fire_changed();
    return read;
}

std::vector<basic_display_data> mosaic_control::get_display_data() const {
    std::lock_guard lock(mutex_);
    std::vector<basic_display_data> records;
    for (const display_info& d : state_->displays.displays())
        records.push_back({d.index, d.monitor_index, d.gpu_index, d.gpu_output_index, d.x, d.y,
                           static_cast<uint32_t>(d.w), static_cast<uint32_t>(d.h), d.edid});
    return records;
}

basic_mosaic_data mosaic_control::get_mosaic_data() const {
    std::lock_guard lock(mutex_);
    const gl::nvapi_mosaic_info& mosaic = state_->mosaic;
    basic_mosaic_data layout;
    layout.topo_cols = mosaic.columns;
    layout.topo_rows = mosaic.rows;
    layout.display_w = mosaic.width;
    layout.display_h = mosaic.height;
    layout.refresh_rate_mHz = mosaic.refresh_rate_mhz;
    layout.enabled = mosaic.multi_display;
    layout.uses_multiple_gpus = mosaic.multi_gpu;
    const auto& displays = state_->displays.displays();
    // Turns driver ids into list indices, the reverse of what set_mosaic() does. With listed ids
    // 7, 9, 5, a layout of 9, 5 gives the order 1, 2. An id that is 0 or not listed still adds an
    // entry, with index 0, so that later cells keep their places.
    for (const uint32_t id : mosaic.display_ids) {
        const auto found = std::find_if(displays.begin(), displays.end(),
                                        [id](const display_info& d) { return d.nvidia_display_id == id; });
        layout.display_order.push_back(id == 0 || found == displays.end()
                                           ? 0
                                           : static_cast<uint32_t>(found - displays.begin()));
    }
    return layout;
}

bool mosaic_control::is_identification_shown() const {
    std::lock_guard lock(mutex_);
    return state_->identification_shown;
}

bool mosaic_control::set_mosaic(const basic_mosaic_data& src) {
    {
        std::lock_guard lock(mutex_);
        const uint64_t n = uint64_t{src.topo_rows} * src.topo_cols;
        KELM_ASSERT(n == src.display_order.size());
        // Must come before the grid is built: the loop below indexes the order and the display
        // list without checks of its own.
        if (const std::string problem = check_layout(src, state_->displays); !problem.empty()) {
            log_error << "mosaic_control::set_mosaic() - Layout refused: " << problem << ".";
            return false;
        }
        gl::nvapi_mosaic_info info;
        info.width = src.display_w;
        info.height = src.display_h;
        // Rounds up to whole hertz: 59940 mHz gives 60939 / 1000 = 60, and 60000 mHz stays 60. The
        // sum is 64-bit so that adding 999 cannot wrap. The exact value goes along in
        // refresh_rate_mhz.
        info.refresh_rate = static_cast<uint32_t>((uint64_t{src.refresh_rate_mHz} + 999) / 1000);
        info.refresh_rate_mhz = src.refresh_rate_mHz;
        info.bpp = mosaic_bits_per_pixel;
        info.rows = src.topo_rows;
        info.columns = src.topo_cols;
        for (size_t k = 0; k < n; ++k)
            info.display_ids.push_back(state_->displays[src.display_order[k]].nvidia_display_id);
        // A refusal leaves here, before the scaling is touched, and fires no event.
        if (!gl::nvapi_wrapper::instance().set_mosaic(info, false)) return false;
        system::set_desktop_scaling(default_scaling_percent);
        // The result is not used: true from this method means that the driver took the layout, not
        // that reading it back worked.
        reread();
    }
    fire_changed();
    return true;
}

bool mosaic_control::unset_mosaic() {
    {
        std::lock_guard lock(mutex_);
        if (!gl::nvapi_wrapper::instance().unset_mosaic()) return false;
        // The result is dropped. Once the Mosaic is split the method reports success, even if a
        // display could not be attached or the scaling not set.
        resurrect_locked();
    }
    // Once for the displays brought back, once for the final read.
    fire_changed();
    {
        std::lock_guard lock(mutex_);
        reread();
    }
    fire_changed();
    return true;
}

bool mosaic_control::set_edid(const basic_edid_data& data) {
    std::lock_guard lock(mutex_);
    const display_list& displays = state_->displays;
    // A copy, because an empty list is filled with every index below.
    std::vector<uint32_t> indices = data.displays;
    if (indices.empty())
        for (uint32_t i = 0; i < displays.size(); ++i) indices.push_back(i);
    bool result = true;
    // One failure does not stop the rest. With three displays and the indices 0, 5, 2, displays 0
    // and 2 are still tried, 5 is logged, and the result is false.
    for (const uint32_t i : indices) {
        if (i >= displays.size()) {
            log_error << "mosaic_control::set_edid() - Out of range display index (" << i << " >= " << displays.size()
                      << ").";
            result = false;
            continue;
        }
        const display_info& display = displays[i];
        // An empty EDID removes the override.
        if (!gl::nvapi_wrapper::instance().set_edid(display.nvidia_gpu, display.nvidia_display_id,
                                                    data.edid.bytes().data(), data.edid.size()))
            result = false;
    }
    return result;
}

// Entry j of the request goes to overlay j, so the two lists are matched by place and not by
// display index. The mutex is held throughout, so two requests cannot mix their overlays.
void mosaic_control::identify_displays(const std::vector<ident_overlay*>& overlays,
                                       const basic_displays_ident_data& request) {
    std::lock_guard lock(mutex_);
    if (request.displays.empty()) {
        state_->identification_shown = false;
        for (ident_overlay* overlay : overlays)
            if (overlay) overlay->hide();
        return;
    }
    state_->identification_shown = true;
    // All or nothing: with too few overlays none is changed, not even those that have an entry.
    if (request.displays.size() > overlays.size()) {
        log_error << "Not enough ident overlays (" << overlays.size() << ") for the number of displays ("
                  << request.displays.size() << ").";
        return;
    }
    for (size_t j = 0; j < request.displays.size(); ++j) {
        ident_overlay* overlay = overlays[j];
        if (!overlay) {
            KELM_ASSERT(false, "Invalid ident_overlay instance");
            continue;
        }
        const basic_display_ident_data& entry = request.displays[j];
        overlay->set_text("display name", "DISPLAY" + std::to_string(entry.display_idx));
        overlay->set_text("display position",
                          "( " + std::to_string(entry.mosaic_x) + " , " + std::to_string(entry.mosaic_y) + " )");
        // Clamped: a peer's position at the edge of the range must not overflow.
        overlay->set_position(static_cast<int32_t>(std::min<int64_t>(int64_t{entry.desktop_x} + 50, INT32_MAX)),
                              static_cast<int32_t>(std::min<int64_t>(int64_t{entry.desktop_y} + 50, INT32_MAX)));
        // The colour comes from the display index, not from j, so it does not depend on where the
        // request lists the display.
        overlay->set_color(hue_color(entry.display_idx, request.max_displays, 0.8));
        // Comes last, so that the overlay already has its text, place and colour when it appears.
        overlay->show();
    }
    // Clears what a larger earlier request may have left: with four overlays and two entries,
    // overlays 2 and 3 are hidden.
    for (size_t j = request.displays.size(); j < overlays.size(); ++j) {
        if (!overlays[j]) {
            KELM_ASSERT(false, "Invalid ident_overlay instance");
            continue;
        }
        overlays[j]->hide();
    }
}

bool mosaic_control::resurrect_displays() {
    bool result = false;
    {
        std::lock_guard lock(mutex_);
        result = resurrect_locked();
    }
    // Fired on failure too, since the list has been read again and some displays may have been
    // attached.
    fire_changed();
    return result;
}

// Walks the adapters once, in enumeration order, keeping the right edge of the attached ones met
// so far. With attached displays 1920 wide at x = 0 and 2560 wide at x = 1920, the edge is 4480,
// and a detached adapter listed next is placed at (4480, 0).
bool mosaic_control::resurrect_locked() {
    const std::unique_ptr<platform::display_devices> devices = platform::open_display_devices();
    bool ok = true;
    // 64-bit, so that position plus width cannot overflow. Starting at 0 means that displays lying
    // wholly at negative positions never pull the edge below 0.
    int64_t right = 0;
    platform::display_device adapter;
    for (uint32_t n = 0; devices->enum_display_devices({}, n, adapter); ++n) {
        if (adapter.state_flags & platform::display_device_attached_to_desktop) {
            platform::display_mode mode;
            // An adapter whose mode cannot be read does not move the edge.
            if (devices->get_current_mode(adapter.name, mode)) right = std::max(right, int64_t{mode.x} + mode.width);
            continue;
        }
        // A detached adapter goes to the right of the attached ones listed before it.
        const int32_t x = static_cast<int32_t>(std::min<int64_t>(right, std::numeric_limits<int32_t>::max()));
        if (devices->stage_display_position(adapter.name, x, 0) != platform::disp_change_successful) break;
        // Applied for one adapter at a time; a failure is remembered in the result and the walk
        // goes on.
        if (devices->apply_display_changes() != platform::disp_change_successful) ok = false;
    }
    // Scaling and reading again happen even after a failed attach, so the snapshot shows whatever
    // did change. The outcome of the read is not part of the result.
    const bool scaled = system::set_desktop_scaling(default_scaling_percent);
    reread();
    return ok && scaled;
}

bool mosaic_control::set_desktop_scaling(int32_t value) {
    // The qualifier is needed: unqualified, the name would find this method and call itself
    // without end. No member is touched, so no mutex is taken; nothing is read again and no event
    // is fired.
    return system::set_desktop_scaling(value);
}

std::vector<std::string> mosaic_control::get_systems() const {
    const systems_callback systems = copy_slot(&callbacks::systems);
    if (!systems) return {};
    std::vector<std::string> names = systems();
    // Natural order compares digit runs as numbers, so "node2" comes before "node10", where a
    // plain string comparison would reverse them.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return string_utils::natural_less(a, b); });
    return names;
}

std::string mosaic_control::get_local_system() const {
    const local_system_callback slot = copy_slot(&callbacks::local_system);
    return slot ? slot() : std::string();
}

// An empty result can mean either an empty slot or a callback that returned no displays; callers
// cannot tell the two apart.
std::vector<basic_display_data> mosaic_control::get_remote_displays(const std::string& system) const {
    const remote_displays_callback slot = copy_slot(&callbacks::remote_displays);
    return slot ? slot(system) : std::vector<basic_display_data>();
}

basic_mosaic_data mosaic_control::get_remote_mosaic(const std::string& system) const {
    const remote_mosaic_callback slot = copy_slot(&callbacks::remote_mosaic);
    return slot ? slot(system) : basic_mosaic_data();
}

// Const like the other remote calls: it changes nothing in this object and hands the request to
// the slot. With no return value, the caller learns nothing about the outcome.
void mosaic_control::remote_set_mosaic(const std::string& system, const basic_mosaic_data& layout) const {
    if (const auto slot = copy_slot(&callbacks::remote_set_mosaic)) slot(system, layout);
}

void mosaic_control::remote_unset_mosaic(const std::string& system) const {
    if (const auto slot = copy_slot(&callbacks::remote_unset_mosaic)) slot(system);
}

void mosaic_control::remote_edid(const std::string& system, const basic_edid_data& data) const {
    if (const auto slot = copy_slot(&callbacks::remote_edid)) slot(system, data);
}

void mosaic_control::remote_identify(const std::string& system, const basic_displays_ident_data& request) const {
    if (const auto slot = copy_slot(&callbacks::remote_identify)) slot(system, request);
}

void mosaic_control::remote_resurrect(const std::string& system) const {
    if (const auto slot = copy_slot(&callbacks::remote_resurrect)) slot(system);
}

void mosaic_control::set_remote_set_mosaic_callback(remote_set_mosaic_callback callback) { store_slot(&callbacks::remote_set_mosaic, std::move(callback)); }

void mosaic_control::set_remote_unset_mosaic_callback(remote_system_callback callback) { store_slot(&callbacks::remote_unset_mosaic, std::move(callback)); }

void mosaic_control::set_remote_edid_callback(remote_edid_callback callback) { store_slot(&callbacks::remote_edid, std::move(callback)); }

void mosaic_control::set_remote_identify_callback(remote_identify_callback callback) { store_slot(&callbacks::remote_identify, std::move(callback)); }

void mosaic_control::set_remote_resurrect_callback(remote_system_callback callback) { store_slot(&callbacks::remote_resurrect, std::move(callback)); }

void mosaic_control::set_local_system_callback(local_system_callback callback) { store_slot(&callbacks::local_system, std::move(callback)); }

void mosaic_control::set_systems_callback(systems_callback callback) { store_slot(&callbacks::systems, std::move(callback)); }

void mosaic_control::set_remote_displays_callback(remote_displays_callback callback) { store_slot(&callbacks::remote_displays, std::move(callback)); }

void mosaic_control::set_remote_mosaic_callback(remote_mosaic_callback callback) { store_slot(&callbacks::remote_mosaic, std::move(callback)); }

// The immediate call lets a new listener pick up the present state without waiting for a change.
// It comes after store_slot() has released the mutex, so the callable may use the getters. The
// slot is read afresh, so if another thread replaces it in between, the newer callable is the one
// called.
void mosaic_control::set_changed_callback(changed_callback callback) {
    store_slot(&callbacks::changed, std::move(callback));
    fire_changed();
}

}  // namespace kelm::system
