#pragma once
// The node's display-control object: its display list and current Mosaic layout as exchange
// records, Mosaic layouts, EDID overrides, identification overlays, bringing detached displays
// back, and the callbacks through which the display windows reach other nodes (the agent
// installs them).
//
// Thread safety: the agent thread (command handlers, under the agent's mutex) and the GUI thread
// (display windows) both use the node's object. One mutex inside the object serialises every
// operation and guards the display list, the layout, the identification flag and the callback
// slots. No callback is ever called while that mutex is held: the "changed" callback of a
// changing operation runs after the operation has let the mutex go (still before it returns), and
// the query and remote slots are copied under the mutex and called outside it. The agent's
// callbacks take the agent's mutex, so this keeps the order "agent mutex, then this mutex" the
// only one, and a GUI-thread call can never deadlock against a command handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kelm/system/display/display_identification.h"
#include "kelm/system/display/display_list.h"
#include "kelm/system/display/display_records.h"
#include "kelm/system/display/ident_overlay.h"

namespace kelm::system {

class mosaic_control {
public:
    using remote_set_mosaic_callback = std::function<void(const std::string& system, const basic_mosaic_data&)>;
    using remote_system_callback = std::function<void(const std::string& system)>;
    using remote_edid_callback = std::function<void(const std::string& system, const basic_edid_data&)>;
    using remote_identify_callback =
        std::function<void(const std::string& system, const basic_displays_ident_data&)>;
    using local_system_callback = std::function<std::string()>;
    using systems_callback = std::function<std::vector<std::string>()>;
    using remote_displays_callback = std::function<std::vector<basic_display_data>(const std::string& system)>;
    using remote_mosaic_callback = std::function<basic_mosaic_data(const std::string& system)>;
    using changed_callback = std::function<void()>;

    // Enumerates the displays and reads the Mosaic layout.
    mosaic_control();
    ~mosaic_control();
    mosaic_control(const mosaic_control&) = delete;
    mosaic_control& operator=(const mosaic_control&) = delete;

    // Reads displays and layout again and fires "changed"; true when both reads succeeded.
    bool refresh();

    std::vector<basic_display_data> get_display_data() const;
    basic_mosaic_data get_mosaic_data() const;
    bool is_identification_shown() const;

    // Applies a grid of the listed displays (topo_rows x topo_cols entries of display_order) at
    // 32 bits per pixel, then resets the scaling to 100 %, reads again and fires "changed". A
    // layout that names more cells than its order holds, a display index past the list or more
    // than 64 displays is refused with an ERROR and changes nothing.
    bool set_mosaic(const basic_mosaic_data& src);
    // Splits the Mosaic into single displays, brings detached displays back and reads again.
    bool unset_mosaic();
    // Loads data.edid as override on the listed displays (none listed: all); an empty edid
    // removes the overrides. True when every listed display took it. The list is not read again.
    bool set_edid(const basic_edid_data& data);
    // Shows one overlay per entry of the request (overlays may be null), or hides them all for a
    // request without entries.
    void identify_displays(const std::vector<ident_overlay*>& overlays, const basic_displays_ident_data& request);
    // Attaches every display adapter that is detached from the desktop, to the right of those
    // before it, resets the scaling to 100 % and reads again.
    bool resurrect_displays();
    // See desktop_scaling.h.
    bool set_desktop_scaling(int32_t value);

    // The systems callback's names in natural order; empty without callback.
    std::vector<std::string> get_systems() const;
    // The query slots; an empty slot gives the empty result.
    std::string get_local_system() const;
    std::vector<basic_display_data> get_remote_displays(const std::string& system) const;
    basic_mosaic_data get_remote_mosaic(const std::string& system) const;
    // The remote slots; an empty slot does nothing.
    void remote_set_mosaic(const std::string& system, const basic_mosaic_data& layout) const;
    void remote_unset_mosaic(const std::string& system) const;
    void remote_edid(const std::string& system, const basic_edid_data& data) const;
    void remote_identify(const std::string& system, const basic_displays_ident_data& request) const;
    void remote_resurrect(const std::string& system) const;

    // Each replaces its slot's callable.
    void set_remote_set_mosaic_callback(remote_set_mosaic_callback callback);
    void set_remote_unset_mosaic_callback(remote_system_callback callback);
    void set_remote_edid_callback(remote_edid_callback callback);
    void set_remote_identify_callback(remote_identify_callback callback);
    void set_remote_resurrect_callback(remote_system_callback callback);
    void set_local_system_callback(local_system_callback callback);
    void set_systems_callback(systems_callback callback);
    void set_remote_displays_callback(remote_displays_callback callback);
    void set_remote_mosaic_callback(remote_mosaic_callback callback);
    // Also calls a non-empty callable at once.
    void set_changed_callback(changed_callback callback);

private:
    struct state;
    struct callbacks {
        remote_set_mosaic_callback remote_set_mosaic;
        remote_system_callback remote_unset_mosaic;
        remote_edid_callback remote_edid;
        remote_identify_callback remote_identify;
        remote_system_callback remote_resurrect;
        local_system_callback local_system;
        systems_callback systems;
        remote_displays_callback remote_displays;
        remote_mosaic_callback remote_mosaic;
        changed_callback changed;
    };

    // Both need the mutex held; reread returns whether both reads succeeded.
    bool reread();
    bool resurrect_locked();
    // Copies a slot under the mutex.
    template <typename slot_type>
    slot_type copy_slot(slot_type callbacks::*slot) const;
    template <typename slot_type>
    void store_slot(slot_type callbacks::*slot, slot_type callback);
    void fire_changed() const;

    mutable std::mutex mutex_;
    std::unique_ptr<state> state_;
    callbacks callbacks_;
};

}  // namespace kelm::system
