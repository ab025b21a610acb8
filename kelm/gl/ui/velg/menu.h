#pragma once
// menu: the menu bar that a container carries above its children. Its entries are toggles, one
// per sub-menu; the sub-menus are contextual menus that the bar owns but that are not its
// children: the bar shows and hides them as pop-ups.

#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/label.h"

namespace kelm::velg {

class contextual_menu;
class sub_menu_toggle;

class menu : public container {
public:
    menu(const std::string& label, int id);
    // Deletes the entries and the sub-menus; an open bar stops being the interface's open menu.
    ~menu() override;

    int get_type() const override { return type_id::menu; }

    const std::vector<std::unique_ptr<contextual_menu>>& get_sub_menus() const { return sub_menus_; }
    const std::vector<sub_menu_toggle*>& get_sub_menu_toggles() const { return sub_menu_toggles_; }
    const label& get_caption_label() const { return caption_label_; }

    // The bar's look: a flat dark strip with the entries and, at its right end, the menu's own
    // label. No frame, title bar, scroll sliders or grip.
    void container_draw(vec2i position, float alpha) override;

protected:
    std::vector<std::unique_ptr<contextual_menu>> sub_menus_;
    std::vector<sub_menu_toggle*> sub_menu_toggles_;
    // Drawn by the bar itself; not a child.
    label caption_label_{"", invalid_id};
};

}  // namespace kelm::velg
