#include "kelm/gl/ui/velg/menu.h"

#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

menu::menu(const std::string& label, int id) : container(label, id, true, false, true, {0, 0}) {}

menu::~menu() {
    sub_menu_toggles_.clear();
    clear(false);
    sub_menus_.clear();
    // Only this bar's own open state: another menu open elsewhere stays open.
    velg_interface* ui = velg_interface::existing();
    if (ui && ui->get_open_menu() == this) {
        ui->set_open_menu(nullptr);
        ui->set_menu_mode(false);
    }
}

}  // namespace kelm::velg
