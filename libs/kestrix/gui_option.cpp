#include "libs/kestrix/gui_option.h"

#include <string>

#include "kelm/log.h"

namespace kestrix {

option_outcome gui_option(command_context& context) {
    std::string ui_scale;
    context.take_required_argument(ui_scale);  // an entry after "-gui" is its scale, whatever it holds
    // The window layer is not part of this build yet.
    kelm::log_error << "The GUI is not available in this build.";
    context.walk_result = 1;
    return option_outcome::end_walk;
}

}  // namespace kestrix
