#pragma once
// menu: the menu bar that a container carries above its children. Its entries are toggles, one
// per sub-menu; the sub-menus are contextual menus that the bar owns but that are not its
// children: the bar opens them as pop-ups under their entries and closes them again. Lookups
// and containment reach into the sub-menus.

#include <array>
#include <memory>
#include <optional>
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

    // Adds the sub-menu, hidden, with an entry named after it at the end of the bar; the bar owns
    // it from then on. Nothing for null.
    void insert_sub_menu(std::unique_ptr<contextual_menu> sub_menu);
    const std::vector<std::unique_ptr<contextual_menu>>& get_sub_menus() const { return sub_menus_; }

    // Like the container's, then in the sub-menus; a found item of another type than a non-zero
    // `type` is reported and dropped.
    item* get_item(int id, int type) override;
    item* get_item_by_str_id(int id, const std::string& str_id, int type) override;
    std::vector<item*> get_items_by_id(int id, int type) const override;
    // The entries, then the sub-menus.
    std::vector<item*> get_items() const override;
    bool contains_item(const item* candidate) const override;
    void set_str_id(const std::string& str_id, bool recursive, bool overwrite) override;
    void set_in_workspace(bool in_workspace) override;
    // Closes every sub-menu and clears every entry, whatever the flag, then shows or hides the bar.
    void set_visible(bool visible) override;

    // A press on an entry opens its sub-menu under it and makes the bar the open menu; a press
    // while the bar's sub-menu is open closes it. A release on an entry leaves the sub-menu open.
    bool mouse_event(const mouse_info& info) override;
    // The entry under the pointer is highlighted; while a sub-menu is open, it becomes that
    // entry's.
    void mouse_in(vec2i point) override;
    void mouse_out() override;

    // The bar's look: a flat dark strip with the entries and, at its right end, the menu's own
    // label. No frame, title bar, scroll sliders or grip.
    void container_draw(vec2i position, float alpha) override;

protected:
    std::vector<std::unique_ptr<contextual_menu>> sub_menus_;
    std::vector<sub_menu_toggle*> sub_menu_toggles_;
    // Drawn by the bar itself; not a child.
    label caption_label_{"", invalid_id};

private:
    // What the strip in the background array was filled for.
    struct strip_fill {
        vec2i position;
        vec2i size;
        std::array<float, 4> colour;
        int inset = 0;
        bool operator==(const strip_fill&) const = default;
    };

    bool is_open_menu() const;
    // The bar's entry at a point, or null.
    sub_menu_toggle* entry_at(vec2i local);
    void open_sub_menu(sub_menu_toggle& entry);
    void close_sub_menu(sub_menu_toggle& entry);
    // Writes the strip only when it is to be drawn elsewhere or otherwise than last time.
    void refill_strip(vec2i position, const std::array<float, 4>& colour);
    std::optional<strip_fill> filled_strip_;
};

}  // namespace kelm::velg
