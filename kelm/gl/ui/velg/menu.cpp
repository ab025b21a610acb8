#include "kelm/gl/ui/velg/menu.h"

namespace kelm::velg {

menu::menu(const std::string& label, int id) : container(label, id, true, false, true, {0, 0}) {}

}  // namespace kelm::velg
