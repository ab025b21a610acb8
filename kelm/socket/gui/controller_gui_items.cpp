/*
 * Builds the small parts that the panel and dialogs are put together from. Each maker returns a
 * new item with its look and size already set and keeps no pointer to it, so the caller has to
 * insert it somewhere. The tooltips live in one shared map.
 */
#include "kelm/socket/gui/controller_gui_items.h"

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::socket::controller_items {
namespace {

const velg::rgba white{1.0, 1.0, 1.0, 1.0};

}  // namespace

velg::widget* make_widget(const std::string& name, int32_t id, int layout, int margin, int spacing) {
    auto* made = new velg::widget(name, id, true, false, true, {0, 0});
    made->set_layout_mode(layout);
    made->set_margin(margin);
    made->set_spacing(spacing);
    return made;
}

velg::toggle* make_check(int32_t id, bool value) {
    auto* made = new velg::toggle("", id, value);
    made->set_skin_type(element_check);
    made->set_colors(white, white);
    made->set_size(cell_height, cell_height);
    return made;
}

// The look is assigned, not set: setting a look with an image would size the label to the image
// and hide the text.
velg::label* make_label(const std::string& text, int32_t id, int32_t element, int width) {
    auto* made = new velg::label(text, id);
    made->assign_skin_type(element);
    made->set_size(width, cell_height);
    return made;
}

const std::map<int32_t, std::string>& update_state_tooltips() {
    // Built on the first call and shared by later ones. The panel reads it with at(), which throws
    // for a missing key, so each state that update_state can return needs an entry here.
    static const std::map<int32_t, std::string> tooltips{
        {element_warning, "A more recent version is installed on the system."},
        {element_download, "An update is available for download."},
        {element_plain, "The selected version is not installed on the system."},
        {element_valid, "The latest available version is selected."},
    };
    return tooltips;
}

}  // namespace kelm::socket::controller_items
