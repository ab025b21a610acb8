#include "kelm/gl/ui/velg/message_box.h"

namespace kelm::velg {

message_box::message_box(const std::string& title, int id, bool modal)
    : widget(title, id, true, true, true, {0, 0}), modal_(modal) {}

}  // namespace kelm::velg
