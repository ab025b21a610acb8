#include "kelm/gl/ui/velg/time_bar_widget.h"

namespace kelm::velg {

time_bar_widget::time_bar_widget(int id) : item("", id) {
    set_size(120, 30);
}

}  // namespace kelm::velg
