#pragma once
// table_header: the cell that heads a row or a column of a table. Its text follows a sort
// indicator, hidden until the header is sorted; a press on a sortable header runs the sort that
// the table installs.

#include <functional>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/table_cell.h"

namespace kelm::velg {

// The skin image of the sort indicator.
inline constexpr int skin_sort_indicator = 73;
inline constexpr int skin_sort_descending = 74;

class table_header : public table_cell {
public:
    // The header's sort indicator: a hidden 14 x 14 button drawn with the indicator image.
    class sort_button : public button {
    public:
        sort_button();
    };

    explicit table_header(int id);

    sort_button* get_sort_button() const { return sort_button_; }
    bool is_sortable() const { return sortable_; }
    int get_sort_state() const { return sort_state_; }
    // 0 unsorted, 1 and 2 the two directions; update_sort_button shows it.
    void set_sort_state(int state) { sort_state_ = state; }
    bool is_sort_button_visible() const { return sort_button_visible_; }
    void set_sort_button_visible(bool visible) { sort_button_visible_ = visible; }
    // Unsorted: the indicator is hidden. Sorted: the up or down arrow, sized to its image, shown
    // when the header shows its indicator.
    void update_sort_button();
    bool has_sort_callback() const { return static_cast<bool>(sort_callback_); }
    void set_sort_callback(std::function<void()> callback) { sort_callback_ = std::move(callback); }

protected:
    sort_button* sort_button_ = nullptr;
    std::function<void()> sort_callback_;
    bool sortable_ = false;
    int sort_state_ = 0;
    bool sort_button_visible_ = true;
};

}  // namespace kelm::velg
