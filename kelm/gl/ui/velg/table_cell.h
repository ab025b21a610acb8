#pragma once
// The cells of a table: table_cell_base, the widget every body cell and header derives from,
// and table_cell, a cell showing an icon and a text. The text stands in the cell's item
// container, a widget of its own beside the icon.

#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

class icon;
class label;

class table_cell_base : public widget {
public:
    // An empty, untitled, fixed widget without margin, spacing or scrolling that passes the mouse
    // on to its table.
    table_cell_base();

    // Each kind of cell says what it is.
    int get_type() const override = 0;

    bool is_selected() const { return selected_; }
    bool is_draggable() const { return draggable_; }

protected:
    bool selected_ = false;
    bool draggable_ = false;
    rgba cell_color_{0, 0, 0, 1};
};

class table_cell : public table_cell_base {
public:
    // The widget that holds the cell's text.
    class cell_item_container : public widget {
    public:
        cell_item_container();
    };

    // The cell keeps no id; its icon and its text carry `id`.
    explicit table_cell(int id);

    int get_type() const override { return type_id::table_cell; }
    // The text and its alignment are the label's; a change marks the cell for redrawing.
    void set_label(const std::string& text) override;
    void set_alignment(int h, int v) override;

    icon* get_icon() const { return icon_; }
    label* get_cell_label() const { return cell_label_; }
    cell_item_container* get_item_container() const { return item_container_; }
    bool is_icon_forced() const { return force_icon_; }

protected:
    icon* icon_ = nullptr;
    label* cell_label_ = nullptr;
    cell_item_container* item_container_ = nullptr;
    int content_x_ = 0;
    bool force_icon_ = false;
};

}  // namespace kelm::velg
