#include "libs/kestrix/gui_option.h"

#include <cstdlib>
#include <string>

#include "libs/kestrix/gui_run.h"

namespace kestrix {

option_outcome gui_option(command_context& context) {
    std::string ui_scale;
    context.take_required_argument(ui_scale);  // an entry after "-gui" is its scale, whatever it holds
    const int32_t result = run_gui(static_cast<float>(std::atof(ui_scale.c_str())));
    // An earlier option's failure still makes the run's result 1, after the GUI has run.
    context.walk_result = context.failed ? 1 : result;
    return option_outcome::end_walk;
}

}  // namespace kestrix
