#pragma once
// The items the controller's panel and dialogs are made of, with the skin elements they show:
// plain widgets in a stack or a row, check toggles, fixed-size text labels, and the texts of the
// update state icons.

#include <cstdint>
#include <map>
#include <string>

#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::velg {
class label;
class toggle;
class widget;
}  // namespace kelm::velg

namespace kelm::socket::controller_items {

inline constexpr int cell_height = 20;
inline constexpr int align_start = 1;
inline constexpr int align_centre = 0;
inline constexpr velg::rgba grey{0.5, 0.5, 0.5, 1.0};

// Skin elements of the panel's and the dialogs' items.
enum element : int32_t {
    element_header = 15,  // also the field of an editable label
    element_warning_line = 16,
    element_warning = 18,
    element_refresh = 32,
    element_plain = 46,
    element_new = 60,
    element_valid = 69,
    element_not_valid = 70,
    element_check = 113,
    element_node_start = 132,
    element_target_start = 133,
    element_download = 134,
};

// Visible, no title bar, fixed, at (0, 0).
velg::widget* make_widget(const std::string& name, int32_t id, int layout, int margin, int spacing);
// A 20 x 20 check toggle in white.
velg::toggle* make_check(int32_t id, bool value);
// A text label of that width, 20 high, whose look keeps its text and size.
velg::label* make_label(const std::string& text, int32_t id, int32_t element, int width);

// The tooltip of each update state icon, by its element.
const std::map<int32_t, std::string>& update_state_tooltips();
// Said in place of the valid state's text while the last check went unanswered.
inline constexpr const char* update_check_failed_text = "The last update check failed.";

}  // namespace kelm::socket::controller_items
