#include "kelm/gl/ui/velg/caption_editor.h"

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

std::unique_ptr<pop_up_widget> open_caption_editor(item& owner, const std::string& text,
                                                   const std::function<void(event&)>& on_event,
                                                   const std::function<vec2i(vec2i editor_size)>& place) {
    auto* field = new label(text, invalid_id);
    field->set_editable(true);
    field->set_cursor_id(cursor_ibeam);
    field->set_edit_mode(true);
    // Sized once to its text, then kept while it is typed into.
    field->set_auto_size(true);
    field->set_auto_size(false);
    field->set_callback(on_event);
    auto editor = std::make_unique<pop_up_widget>(&owner);
    editor->set_margin(0);
    editor->set_callback(on_event);
    const vec2i at = place(field->get_size());
    editor->set_position(at.x, at.y);
    editor->insert_item(field);
    velg_interface& ui = velg_interface::instance();
    ui.set_active_popup(editor.get());
    ui.set_focus(field);
    return editor;
}

bool close_caption_editor(item& owner, std::unique_ptr<pop_up_widget>& editor, const event& e) {
    if (e.event_type != event_kind::text_changed && e.event_type != event_kind::pop_up_closed) return false;
    velg_interface& ui = velg_interface::instance();
    ui.set_active_popup(nullptr);
    // The editor may be the sender of this very event: forgetting it drops what it still has queued.
    editor.reset();
    if (!ui.get_focused_item()) ui.give_focus_directly(&owner);
    return true;
}

}  // namespace kelm::velg
