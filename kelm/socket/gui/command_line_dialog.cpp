// The Command Line Arguments dialog: the target's known options as check boxes and its subnet
// as a text field, each edit stored in the argument line at once (the handler's work); tokens it
// does not know stay as they are.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "kelm/socket/gui/controller_gui_items.h"

namespace kelm::socket {
namespace {

using namespace controller_items;

struct known_option {
    const char* option;
    const char* caption;
};

// Each option text serves twice: it is compared with whole tokens of the argument line to set the
// tick, and it is the string id by which the edit handler knows which box was clicked.
const known_option known_options[] = {
    {"-no_gui", "Hide UI on Startup"},
    {"-keep_taskbar", "Keep Taskbar"},
    {"-keep_aero", "Keep Windows 7 Aero"},
    {"-no_camera_library", "Disable OptiTrack Cameras"},
    {"-no_splash", "Disable Splash Screen"},
};

constexpr const char* subnet_tooltip = "Sets the network interface that matches the subnet to use for core communications";
constexpr int panel_width = 188;
constexpr int panel_height = 200;
constexpr int option_width = 180;
constexpr int subnet_row_width = 176;

}  // namespace

void controller_gui::show_command_line_dialog() {
    // Ok carries an empty event, as there is nothing left to store when it is pressed.
    auto* box = new velg::message_box("Command Line Arguments", "", invalid_id, {0, 0}, true,
                                      velg::message_box_button("Ok", 1, velg::event(), platform::vk_return),
                                      create_command_line_panel());
    box->set_fixed(true);
    velg::velg_interface::instance().push_message_box(box, true);
}

velg::widget* controller_gui::create_command_line_panel() {
    std::lock_guard lock(agent_.mutex_);
    auto* panel = new velg::widget("", invalid_id, true, false, true, {0, 0});
    panel->set_max_size(panel_width, panel_height);
    const std::vector<std::string> tokens = split_target_arguments(agent_.settings_.target_arguments);
    for (const known_option& entry : known_options) {
        // The boxes share one id, so an event's id says only that some option changed; the string
        // id set next tells which.
        auto* box = new velg::check_box(entry.caption, id(gui_offset::argument_option), false);
        box->set_str_id(entry.option);
        box->set_size(option_width, cell_height);
        panel->insert_item(box);
        // Only an exact match ticks a box: the tokens "-no_gui" and "-no_splash" tick the first
        // and the last box and leave the other three clear.
        box->set_ticked(std::ranges::find(tokens, entry.option) != tokens.end());
    }
    velg::widget* row = make_widget("", invalid_id, velg::layout_horizontal, 0, 0);
    auto* caption = new velg::label("Subnet: ", invalid_id);
    caption->set_size(caption->get_label_size().x, cell_height);
    caption->set_tooltip(subnet_tooltip);
    row->insert_item(caption);
    // The field takes what the caption leaves of the row: a caption 50 wide gives 176 - 50 = 126.
    velg::label* subnet =
        make_label("", id(gui_offset::subnet_label), element_header, subnet_row_width - caption->get_width());
    subnet->set_editable(true);
    subnet->set_str_id(subnet_option);
    subnet->set_tooltip(subnet_tooltip);
    // The subnet is the token after the option. When the option is absent, or is the last token
    // with nothing behind it, the field stays empty; the second test keeps the read inside the
    // vector.
    const auto found = std::ranges::find(tokens, subnet_option);
    if (found != tokens.end() && found + 1 != tokens.end()) subnet->set_label(*(found + 1));
    row->insert_item(subnet);
    panel->insert_item(row);
    return panel;
}

}  // namespace kelm::socket
