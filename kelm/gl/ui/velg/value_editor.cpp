/*
 * Opens a pop-up holding an editable label for typing a value, and ends the edit again. The caller
 * keeps the returned pop-up and its open flag, and receives the events of both label and pop-up
 * through one callback. Passing those to end_value_edit closes the editor on a text change or a
 * pop-up close, but commits the text only for the former.
 */
#include "kelm/gl/ui/velg/value_editor.h"

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

std::unique_ptr<pop_up_widget> open_value_editor_pop_up(item& owner, const value_editor_settings& settings,
                                                        const std::function<vec2i(vec2i)>& place,
                                                        const std::function<void(event&)>& on_event) {
    auto* text = new label(settings.text, invalid_id);
    text->set_editable(true);
    text->set_text_mode(settings.text_mode);
    text->set_font(settings.font);
    if (settings.fit_to_text) {
        // Switching on fits the label to its text, so text and font must be set already; switching
        // off ends the automatic sizing.
        text->set_auto_size(true);
        text->set_auto_size(false);
    } else {
        text->set_size(settings.size.x, settings.size.y);
    }
    text->set_placement(settings.placement);
    text->set_callback(on_event);

    auto editor = std::make_unique<pop_up_widget>(&owner);
    editor->set_callback(on_event);
    editor->set_margin(0);
    if (settings.min_width > 0) editor->set_min_size(settings.min_width, editor->get_min_size().y);
    const vec2i at = place(text->get_size());
    editor->set_position(at.x, at.y);
    editor->insert_item(text);

    velg_interface& ui = velg_interface::instance();
    ui.set_active_popup(editor.get());
    ui.give_focus_directly(text);
    text->set_edit_mode(true);
    return editor;
}

void close_value_editor_pop_up(item& owner, std::unique_ptr<pop_up_widget>& editor, bool& open) {
    velg_interface& ui = velg_interface::instance();
    // Cleared first, so that the interface does not hold a pointer to a destroyed pop-up.
    ui.set_active_popup(nullptr);
    editor.reset();
    // An item that has already taken the focus keeps it.
    if (!ui.get_focused_item()) ui.give_focus_directly(&owner);
    open = false;
}

void end_value_edit(const event& e, item& owner, std::unique_ptr<pop_up_widget>& editor, bool& open,
                    const std::function<void(const std::string&)>& commit) {
    if (e.event_type != event_kind::text_changed && e.event_type != event_kind::pop_up_closed) return;
    // Read before the editor goes: it may be the sender of the event.
    const bool committed = e.event_type == event_kind::text_changed;
    const std::string text = e.s_value;
    close_value_editor_pop_up(owner, editor, open);
    // Runs last, when the editor is gone and `open` is false.
    if (committed) commit(text);
}

}  // namespace kelm::velg
