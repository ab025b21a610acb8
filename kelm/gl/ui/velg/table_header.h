#pragma once
// table_header: the cell that heads a row or a column of a table. Its text follows a sort
// indicator, hidden until the header is sorted; a left press on a sortable header runs the sort
// that the table installs instead of selecting.

#include <functional>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/table_cell.h"

namespace kelm::velg {

// The skin image of the sort indicator.
inline constexpr int skin_sort_indicator = 73;
inline constexpr int skin_sort_descending = 74;

class table_header : public table_cell {
public:
    // The header's sort indicator: a hidden 14 x 14 button drawn with the indicator image. The
    // pointer over it is over the header.
    class sort_button : public button {
    public:
        sort_button();
        void mouse_in(vec2i point) override;
        void mouse_out() override;
    };

    explicit table_header(int id);

    // Never narrower than the indicator and the text with their margins.
    void set_width(int width) override;
    // A left press on a sortable header sorts; anything else as any cell.
    bool mouse_event(const mouse_info& info) override;
    // Lighter under the pointer when it sorts or selects; never marked by the selection.
    void update_cell_colors() override;

    // Made by the first sorted state or the first request, before the text.
    sort_button* get_sort_button() const;
    bool is_sortable() const { return sortable_; }
    void set_sortable(bool sortable) { sortable_ = sortable; }
    int get_sort_state() const { return sort_state_; }
    // 0 unsorted, 1 and 2 the two directions; update_sort_button shows it.
    void set_sort_state(int state) { sort_state_ = state; }
    // Unsorted: the indicator is hidden. Sorted: the up or down arrow, shown when the header is
    // sortable.
    void update_sort_button();
    bool has_sort_callback() const { return static_cast<bool>(sort_callback_); }
    void set_sort_callback(std::function<void()> callback) { sort_callback_ = std::move(callback); }

protected:
    // The indicator shares the text container, made or not.
    bool has_text_only() const override;

    mutable sort_button* sort_button_ = nullptr;
    std::function<void()> sort_callback_;
    bool sortable_ = false;
    int sort_state_ = 0;
};

}  // namespace kelm::velg
