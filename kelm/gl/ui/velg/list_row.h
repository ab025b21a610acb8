#pragma once
// list_row: the widget of one list row: its fold arrow, its list item and, when the item has
// extra texts, a box of labels showing them. Built and owned by its list; mouse events go on to
// the list.

#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

class list;
class list_item;
class sub_list_button;

class list_row : public widget {
public:
    // Takes ownership of the item; the arrow starts hidden.
    list_row(list& owner, list_item* item, int row);

    sub_list_button* const arrow;
    list_item* const entry;

private:
    // The box of the item's extra texts, one label each, at the list's column position.
    void add_extra_texts(const list& owner);
};

}  // namespace kelm::velg
