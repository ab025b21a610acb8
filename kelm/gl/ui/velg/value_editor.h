#pragma once
// The inline value editor that the sliders open over themselves: an editable label in a pop-up
// owned by the slider, made the active pop-up, with the label focused and its whole text
// selected. What the typed text means is the slider's business; this file only opens and closes.

#include <functional>
#include <memory>
#include <string>

#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

struct value_editor_settings {
    std::string text;
    // The label's text mode: what it lets the user type.
    int text_mode = 0;
    font_description font;
    // Sized to its text once, else `size`.
    bool fit_to_text = false;
    vec2i size;
    // Placement code of the label inside the pop-up; 1 leaves the layout's.
    int placement = 1;
    // The pop-up's minimum width; 0 sets none.
    int min_width = 0;
};

// Opens the editor for `owner`: the label and the pop-up send their events to `on_event`, and
// `place` gives the pop-up's workspace position from the label's size.
std::unique_ptr<pop_up_widget> open_value_editor_pop_up(item& owner, const value_editor_settings& settings,
                                                        const std::function<vec2i(vec2i)>& place,
                                                        const std::function<void(event&)>& on_event);

// Clears the active pop-up, deletes the editor with its label, gives the focus back to `owner`
// when no item holds it, and clears the owner's open flag.
void close_value_editor_pop_up(item& owner, std::unique_ptr<pop_up_widget>& editor, bool& open);

// An event of the editor: a committed text (kind 7) or a closed pop-up (kind 23) closes it, and
// the committed text then goes to `commit`; other kinds change nothing.
void end_value_edit(const event& e, item& owner, std::unique_ptr<pop_up_widget>& editor, bool& open,
                    const std::function<void(const std::string&)>& commit);

}  // namespace kelm::velg
