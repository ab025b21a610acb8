#pragma once
// container_extras: the fields of a container that few containers use (the sizes kept for a
// restore after maximising, the menu bar, the scroll bars, the title icon, the background image,
// the open title editor, the fold items), kept in a record of their own that the container makes
// on the first write: the many small containers of a large table stay small.

#include <memory>
#include <optional>
#include <vector>

#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

class item;
class menu;
class pop_up_widget;
class slider;

struct container_extras {
    container_extras();
    container_extras(const container_extras&) = delete;
    container_extras& operator=(const container_extras&) = delete;
    ~container_extras();

    std::optional<vec2i> old_position;
    std::optional<vec2i> old_size;
    std::optional<vec2i> old_container_size;
    std::shared_ptr<menu> menu_bar;
    std::unique_ptr<slider> h_scroll_slider;
    std::unique_ptr<slider> v_scroll_slider;
    std::shared_ptr<gl::texture> title_icon;
    std::shared_ptr<gl::texture> background_image;
    std::unique_ptr<pop_up_widget> label_editor;
    std::vector<item*> fold_items;
};

}  // namespace kelm::velg
