#pragma once
// The controller's Remote Installation and Remote Uninstallation dialogs: choosing the installer
// that Install sends to the selected systems (whose Install button turns into "Cancel" while the
// transfer runs), choosing the installed version that Uninstall removes from them, and the
// question, once this node has run the installer it sent itself, whether to take that product as
// the target. The Install and Uninstall requests and their confirmations are the panel's
// actions; this is what opens, fills and answers the two dialogs. GUI thread only; the agent's
// state is read and changed under the agent mutex.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/event.h"
#include "kelm/gl/ui/velg/file_dialog.h"

namespace kelm::velg {
class widget;
}

namespace kelm::socket {

class kestrix;

// The installers the dialog lists: Kestrix names installers "<product>_installer_v_<version>.exe"
// on every system, and what follows an installation reads the product and version from that name.
std::vector<velg::file_type_filter> installer_filters();

class remote_installation {
public:
    explicit remote_installation(kestrix& agent) : agent_(agent) {}

    // The dialogs, modal and centred; the opener refreshes their panel afterwards.
    void show_remote_install_dialog();
    void show_remote_uninstall_dialog();
    // Their content; the caller owns it.
    velg::widget* create_remote_install_panel();
    velg::widget* create_remote_uninstall_panel();
    // The installer's name, the Install button's caption and the transfer's status; the product
    // and version combos. A dialog that is not open has no items: nothing changes.
    void refresh_remote_install_panel();
    void refresh_target_product_panel();

    // Asks whether to take the product just installed from this node's own transfer as target.
    void ask_use_installed_product();

    // The events of the two dialogs and of the question, by offset from the GUI's id base:
    // opening a dialog, choosing the installer, the product or the version, and the question's
    // Yes. False for any other offset.
    bool on_gui_event(const velg::event& e, int32_t offset);

private:
    int32_t id(int32_t offset) const;
    // Opens the dialog when systems are selected, else says what is missing.
    void open_dialog(bool install);
    void choose_installer(const std::string& path);
    // A product (false) or a version's display name (true) chosen for uninstallation.
    void choose_uninstall_version(const std::string& text, bool names_version);
    void use_installed_product();
    void save();

    kestrix& agent_;
};

}  // namespace kelm::socket
