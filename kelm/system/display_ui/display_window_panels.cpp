/*
 * Assembles the panels, separators, lists and buttons of the display windows from basic velg
 * items. The panel builders start from one bare, unnamed widget and add layout, title or fixed
 * size to it; the list panel stacks a title, a rule and a list. No state is kept between calls, so
 * each call yields an independent item.
 */
#include "kelm/system/display_ui/display_window_panels.h"

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/invalid_id.h"

namespace kelm::system {
namespace {

constexpr int separator_height = 8;
constexpr int list_separator_width = 130;

velg::widget* make_bare_panel() { return new velg::widget("", invalid_id, true, false, true, {0, 0}); }

}  // namespace

velg::widget* make_panel(int layout_mode) {
    velg::widget* panel = make_bare_panel();
    panel->set_layout_mode(layout_mode);
    panel->set_forward_mouse_events(true);
    return panel;
}

velg::widget* make_titled_panel(const std::string& title, int layout_mode) {
    velg::widget* panel = make_bare_panel();
    panel->set_layout_mode(layout_mode);
    panel->set_child_alignment(align_start, align_centre);
    // Inserted before the panel is returned, so the title precedes whatever the caller adds.
    panel->insert_item(new velg::label(title, invalid_id));
    return panel;
}

velg::widget* make_spacer(int width, int height) {
    velg::widget* spacer = make_bare_panel();
    spacer->set_margin(0);
    spacer->set_spacing(0);
    // The minimum prevents shrinking and the maximum stretching; set_size then gives the spacer
    // that same extent at once.
    spacer->set_min_size(width, height);
    spacer->set_max_size(width, height);
    spacer->set_size(width, height);
    return spacer;
}

velg::line* make_separator(int width) { return new velg::line(width, separator_height, 1.0f, false, invalid_id); }

velg::widget* make_list_panel(const std::string& title, const std::string& list_name, int list_id, int max_width,
                              int max_height) {
    velg::widget* panel = make_titled_panel(title, velg::layout_vertical);
    panel->insert_item(make_separator(list_separator_width));
    auto* rows = new velg::list(list_name, list_id, true, false, true, {0, 0});
    rows->set_selection_mode(velg::selection_multiple);
    // The call sets both policies together, so the vertical one is read back from the list to
    // leave it as it was.
    rows->set_scroll_policy(velg::scroll_never, rows->get_v_scroll_policy());
    // These are upper limits only, which leaves the list free to be smaller.
    rows->set_max_size(max_width, max_height);
    panel->insert_item(rows);
    return panel;
}

velg::button* make_tool_button(const std::string& caption, int id, int skin_type, const std::string& tooltip) {
    auto* made = new velg::button(caption, id);
    made->set_skin_type(skin_type);
    made->set_size(tool_button_size, tool_button_size);
    made->set_tooltip(tooltip);
    return made;
}

}  // namespace kelm::system
