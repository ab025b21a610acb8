#pragma once
// The in-place editor of an item's caption (a toggle's label, a container's title): an editable
// label in a pop-up that the item keeps, opened over the item and closed by the label's text
// event (kind 7: the edit is taken) or by the pop-up closing (kind 23: the edit is dropped).

#include <functional>
#include <memory>
#include <string>

#include "kelm/gl/ui/velg/event.h"
#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::velg {

class item;
class pop_up_widget;

// An editable label holding `text`, in edit mode and sized to its text, inside a pop-up opened for
// `owner`, which keeps the returned pop-up; the label and the pop-up send their events to
// `on_event`. `place` gives the pop-up's position from the editor's size. The pop-up becomes the
// active one and the label takes the focus.
std::unique_ptr<pop_up_widget> open_caption_editor(item& owner, const std::string& text,
                                                   const std::function<void(event&)>& on_event,
                                                   const std::function<vec2i(vec2i editor_size)>& place);

// For an event of the editor: kinds 7 and 23 clear the active pop-up, delete the editor and give
// the focus back to `owner` when nothing holds it. True when the editor closed.
bool close_caption_editor(item& owner, std::unique_ptr<pop_up_widget>& editor, const event& e);

}  // namespace kelm::velg
