/*
 * Runs a drop-down field in which choosing and reporting are separate steps. Selecting an entry
 * moves the current index and remembers the one it left; committing compares the two and sends an
 * event, or asks first, when they differ. Opening builds a pop-up holding a search field and a
 * list, whose callbacks bring picks, row steps, typed keys and closing back to the combo.
 * Filtering renumbers the rows, so a row number is translated to an entry number before it is
 * selected, and before the filtered entries are forgotten.
 */
#include "kelm/gl/ui/velg/combo.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/label_layout.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {
namespace {

constexpr int skin_drop_down_row = 46;
// Floor for the width of drop-down rows: a combo 80 wide still gets rows of at least 120, one 200
// wide gets rows of at least 200.
constexpr int min_row_width = 120;

std::string lower_case(std::string text) {
    // Works byte by byte; the parameter is unsigned char because std::tolower is undefined for
    // negative values other than EOF, which a plain char can hold.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

combo::combo(const std::string& text, int id) : item("", id) {
    set_skin_type(skin_combo);
    const std::optional<vec2i> arrow = get_backend().skin_image_size(arrow_skin_type_, 1);
    set_size(default_item_width, arrow ? arrow->y : 0);
    h_alignment_ = 1;
    set_tooltip(text);
}

// The pop-up, its two parts and the vertex array are left out: the pop-up has a single owner, and
// its callbacks hold the address of the combo that opened it.
combo::combo(const combo& other)
    : item(other),
      items_(other.items_),
      shown_items_(other.shown_items_),
      current_index_(other.current_index_),
      highlighted_index_(other.highlighted_index_),
      previous_index_(other.previous_index_),
      opening_index_(other.opening_index_),
      drop_down_max_height_(other.drop_down_max_height_),
      arrow_skin_type_(other.arrow_skin_type_),
      undoable_(other.undoable_),
      search_text_(other.search_text_),
      opens_upward_(other.opens_upward_),
      search_enabled_(other.search_enabled_),
      combo_options_(other.combo_options_) {}

combo::~combo() {
    // Its drop-down list goes with it; both leave the interface as they die.
    drop_down_ = nullptr;
    search_field_ = nullptr;
    drop_down_widget_.reset();
}

void combo::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    const mapped_vertices<vertex_v2f> mapped(vertex_array_);
    // The eight vertices are written when the mapping succeeded; otherwise the frame is left as it
    // was.
    if (mapped) put_frame_quads(mapped.get(), position, size_);
}

void combo::insert_item(const combo_item& entry) {
    items_.push_back(entry);
    // Goes from -1 to 0 and leaves previous_index_ behind, so a commit straight after the first
    // insertion reports that entry.
    if (current_index_ < 0) select_index(0);
}

void combo::clear() {
    items_.clear();
    // Set directly, since select_index(-1) could empty the label. The -1 also lets the next
    // inserted entry become current.
    current_index_ = -1;
}

std::optional<combo_item> combo::get_entry(int index) const {
    if (index < 0 || index >= get_item_count()) return std::nullopt;
    return items_[static_cast<size_t>(index)];
}

int combo::get_current_id() const {
    const std::optional<combo_item> current = get_entry(current_index_);
    return current ? current->id : -1;
}

std::string combo::get_current_text() const {
    const std::optional<combo_item> current = get_entry(current_index_);
    return current ? current->text : std::string();
}

void combo::select_index(int index) {
    // Selecting the same index again keeps previous_index_, so a change still waiting for its
    // commit is not lost. The label below is refreshed either way.
    if (index != current_index_) previous_index_ = std::exchange(current_index_, index);
    if (const std::optional<combo_item> entry = get_entry(index))
        set_label(entry->text);
    else if (!has_option(combo_keep_text))
        set_label("");
}

bool combo::select_id(int id) {
    const auto found = std::ranges::find(items_, id, &combo_item::id);
    // A failed search is a selection too: the current index becomes -1, and a commit afterwards
    // reports that no entry is chosen.
    select_index(found == items_.end() ? -1 : static_cast<int>(found - items_.begin()));
    return found != items_.end();
}

bool combo::select_text(const std::string& text) {
    const auto found = std::ranges::find(items_, text, &combo_item::text);
    select_index(found == items_.end() ? -1 : static_cast<int>(found - items_.begin()));
    return found != items_.end();
}

void combo::step_selection(bool down) {
    // With no entries the upper bound below would be -1, under the lower bound of 0, which
    // std::clamp does not allow.
    if (items_.empty()) {
        select_index(-1);
        return;
    }
    // The ends hold: with three entries, down from 2 gives 3 and is cut back to 2. From -1 both
    // directions land on 0.
    select_index(std::clamp(current_index_ + (down ? 1 : -1), 0, get_item_count() - 1));
}

// An unfiltered list has no shown_items_, so its row numbers pass through as entry numbers. With
// red, green and blue filtered by "bl", row 0 holds blue and becomes 2. Entries equal in both text
// and id resolve to the first of them.
int combo::get_full_index(int shown_index) const {
    if (shown_index < 0 || shown_index >= static_cast<int>(shown_items_.size())) return shown_index;
    const auto found = std::ranges::find(items_, shown_items_[static_cast<size_t>(shown_index)]);
    return found == items_.end() ? shown_index : static_cast<int>(found - items_.begin());
}

event combo::make_selection_event(int index) const {
    event e(type_id::combo, id_);
    e.event_type = event_kind::selection_changed;
    e.string_id = str_id_;
    const std::optional<combo_item> entry = get_entry(index);
    e.i_value = entry ? entry->id : -1;
    e.s_value = entry ? entry->text : std::string();
    e.a_data = index;
    return e;
}

// previous_index_ is the last committed entry as long as each selection is followed by a commit;
// two selections in a row leave the middle one there.
void combo::commit_selection() {
    if (current_index_ == previous_index_) return;
    // Committed once: a later commit without a change in between sends nothing.
    const int previous = std::exchange(previous_index_, current_index_);
    if (ask_confirmation_) {
        confirm_selection(previous);
        return;
    }
    event e = make_selection_event(current_index_);
    if (undoable_) {
        // The undo event carries the entry being left and the redo event the new one; both must be
        // attached before the event is moved into send_event.
        e.undo_event = std::make_unique<event>(make_selection_event(previous));
        e.redo_event = std::make_unique<event>(e);
    }
    send_event(std::move(e));
}

void combo::confirm_selection(int previous) {
    velg_interface& ui = velg_interface::instance();
    // Both answers are prepared now as complete selection events, so the box needs nothing from
    // the combo later. The combo already shows the new entry while the question is open.
    auto* box = new message_box("Confirmation Box", extras_.get().confirmation_message, invalid_id,
                                ui.get_mouse_info().position, true,
                                message_box_button("OK", 1, make_selection_event(current_index_), platform::vk_return),
                                message_box_button("Cancel", 0, make_selection_event(previous), platform::vk_escape),
                                nullptr);
    ui.push_message_box(box, false);
}

void combo::process_event(const event& e) {
    if (e.id != id_ || e.event_type != event_kind::selection_changed) return;
    // Selects without committing, so applying a restored selection does not itself send a further
    // event.
    select_index(static_cast<int>(e.a_data));
}

void combo::open_drop_down() {
    if (drop_down_) return;
    drop_down_widget_ = std::make_unique<pop_up_widget>(this);
    pop_up_widget& pop_up = *drop_down_widget_;
    pop_up.set_spacing(0);
    pop_up.set_margin(0);
    pop_up.set_accept_all_buttons(false);
    pop_up.set_callback([this](event& e) { on_drop_down_event(e); });
    drop_down_ = new combo_drop_down("", invalid_id, true, false, true, {0, 0});
    drop_down_->set_margin(0);
    drop_down_->set_spacing(0);

    // Kept for a close without a pick, which returns to this entry even after rows were stepped
    // through and committed.
    opening_index_ = current_index_;
    search_field_ = new label("", invalid_id);
    search_field_->set_editable(true);
    search_field_->set_cursor_id(cursor_ibeam);
    // The look alone: the field draws its text and frame itself, from no skin image.
    search_field_->assign_skin_type(skin_search_field);
    search_field_->set_text_mode(text_mode_search);
    const std::string current = get_current_text();
    search_field_->set_placeholder(current.empty() ? "Search item" : current);
    search_field_->set_alignment(h_alignment_, v_alignment_);
    search_field_->set_size(size_.x, size_.y);
    search_field_->set_label(search_text_);

    pop_up.insert_item(search_field_);
    pop_up.insert_item(drop_down_);
    drop_down_->set_max_size(drop_down_->get_max_size().x, drop_down_max_height_);
    // A dark panel of its own under the rows: the background takes a tenth of the first colour.
    drop_down_->set_draw_frame(true);
    drop_down_->set_colors(white, drop_down_->get_second_color());
    drop_down_->set_callback([this](event& e) { on_drop_down_event(e); });
    search_field_->set_callback([this](event& e) { on_search_event(e); });

    drop_down_->lock_size();
    // All rows must be in before the direction is chosen below, as that test reads the list's
    // height.
    for (const combo_item& entry : items_) add_drop_down_row(entry);
    drop_down_->unlock_size(true);

    // Upward when the list would reach the window's bottom edge, seen at the zoom in force.
    velg_interface& ui = velg_interface::instance();
    pop_up.set_in_workspace(in_workspace_);
    const int bottom = get_absolute_position().y + size_.y + drop_down_->get_height();
    // A combo at y 700 and 20 high with a list of 320 ends at 1040: in a window whose far corner
    // is at 1024 it opens upward. Touching the edge exactly counts as reaching it.
    opens_upward_ = bottom >= ui.get_window_far_corner(in_workspace_).y;
    place_drop_down_parts();
    ui.set_active_popup(&pop_up);

    if (has_option(combo_search_mode)) {
        // In search mode the rows have served to measure the height for the direction; the list
        // then starts empty until something is typed.
        drop_down_->clear();
        ui.set_focus(search_field_);
        search_field_->set_edit_mode(true);
        return;
    }
    place_drop_down();
    drop_down_->select_index(current_index_);
    scroll_to_current_row();
    ui.set_focus(drop_down_);
}

void combo::place_drop_down_parts() {
    if (!opens_upward_) {
        // Opening downward, the search field covers the combo's own face and the list starts right
        // beneath it.
        drop_down_->set_position(0, size_.y);
        search_field_->set_position(0, 0);
        return;
    }
    drop_down_->set_position(0, 0);
    search_field_->set_position(0, has_option(combo_search_mode) ? 0 : drop_down_->get_height());
}

void combo::scroll_to_current_row() {
    // A single entry would make the divisor below zero. The position runs from 0 to 1: row 2 of
    // five entries gives 2 / 4 = 0.5.
    if (items_.size() < 2) return;
    drop_down_->set_scroll_position(static_cast<double>(drop_down_->get_current_index()) /
                                    static_cast<double>(items_.size() - 1));
}

void combo::close_drop_down() {
    // Both pointers are cleared before the pop-up is destroyed, so code running during its
    // destruction finds the combo closed and cannot reach the dying parts.
    drop_down_ = nullptr;
    search_field_ = nullptr;
    drop_down_widget_.reset();
}

void combo::place_drop_down() {
    if (!drop_down_widget_) return;
    const vec2i at = get_absolute_position();
    // The lift keeps the search field over the combo: at y 900 with a list 200 high the pop-up
    // goes to 700, and the field, 200 down inside it, is back at 900.
    const int lift = opens_upward_ && drop_down_ ? drop_down_->get_height() : 0;
    drop_down_widget_->set_position(at.x, at.y - lift);
}

void combo::add_drop_down_row(const combo_item& entry) {
    auto* row = new list_item(entry.text, -1);
    row->set_skin_type(skin_drop_down_row);
    row->set_alignment(h_alignment_, v_alignment_);
    // The list fits its rows to their labels: a row keeps its full height.
    row->set_min_size(std::max(size_.x, min_row_width), row->get_height());
    drop_down_->append_list_item(row);
}

// Rebuilds the rows from all entries each time, so deleting a letter brings entries back. An empty
// filter matches every text, except in search mode, where it lists nothing.
void combo::apply_filter(const std::string& text) {
    if (!drop_down_) return;
    shown_items_.clear();
    drop_down_->clear();
    const std::string filter = lower_case(text);
    if (!(has_option(combo_search_mode) && text.empty())) {
        drop_down_->lock_size();
        for (int n = 0; n < get_item_count(); ++n) {
            const combo_item& entry = items_[static_cast<size_t>(n)];
            if (lower_case(entry.text).find(filter) == std::string::npos) continue;
            add_drop_down_row(entry);
            // Added in step with the rows, since get_full_index reads a row number as a position
            // in this vector.
            shown_items_.push_back(entry);
            if (n == current_index_) drop_down_->select_index(drop_down_->get_row_count() - 1);
        }
        drop_down_->unlock_size(true);
    }
    if (!opens_upward_) return;
    // The list's height has changed with its rows, so an upward pop-up must be moved again and the
    // search field put back under the list.
    place_drop_down();
    search_field_->set_position(0, drop_down_->get_height());
}

void combo::reset_search() {
    if (has_option(combo_keep_search)) return;
    search_text_.clear();
    shown_items_.clear();
    search_field_ = nullptr;
}

void combo::on_search_event(event& e) {
    if (e.s_value != search_text_) {
        apply_filter(e.s_value);
        search_text_ = e.s_value;
    }
    // Text still being edited ends here. An emptied field or a finished edit goes on to hand over
    // the focus, or in search mode to close.
    if (!e.s_value.empty() && search_field_ && search_field_->is_editing()) return;
    velg_interface& ui = velg_interface::instance();
    if (!has_option(combo_search_mode)) {
        if (drop_down_) ui.set_focus(drop_down_);
        return;
    }
    if (!search_field_ || !search_field_->is_focused()) return;
    // The text has to be read before close_drop_down, which clears search_field_.
    set_label(search_field_->get_label());
    close_drop_down();
    if (container* parent = get_parent()) ui.set_focus(parent);
}

void combo::on_drop_down_event(event& e) {
    velg_interface& ui = velg_interface::instance();
    switch (e.event_type) {
        case event_kind::selection_changed:
            // A value of -1 names no row and changes nothing, though the drop-down still closes.
            // The row is translated before reset_search can clear the filtered entries.
            if (e.i_value != -1) select_index(get_full_index(e.i_value));
            close_drop_down();
            if (!ui.get_focused_item()) ui.set_focus(this);
            reset_search();
            commit_selection();
            return;
        case event_kind::pop_up_closed:
            if (has_option(combo_keep_text))
                set_label(search_text_);
            else
                select_index(opening_index_);
            close_drop_down();
            reset_search();
            commit_selection();
            return;
        case event_kind::text_changed: start_typing(e.i_value); return;
        case event_kind::drop_down_stepped: on_row_stepped(e.i_value); return;
        default: return;
    }
}

void combo::start_typing(int virtual_key) {
    if (!search_field_) return;
    velg_interface& ui = velg_interface::instance();
    ui.set_focus(search_field_);
    search_field_->set_edit_mode(true);
    int state = key_state_pressed;
    // The key arrived while the list had the focus; it is played again as a press now that the
    // field is editing, so the first character typed is not lost.
    ui.on_key(virtual_key, state);
}

void combo::on_row_stepped(int row) {
    if (row < 0 && search_field_) {
        velg_interface::instance().set_focus(search_field_);
        search_field_->set_edit_mode(true);
    }
    // With confirmation on, stepping leaves the entry alone until a row is picked; otherwise each
    // step would raise a box.
    if (ask_confirmation_) return;
    select_index(get_full_index(row));
    commit_selection();
}

bool combo::mouse_event(const mouse_info& info) {
    if (is_wheel_action(info.action)) {
        if (!wheel_changes_value_) return false;
        const int step = info.action == mouse_wheel_forward ? -1 : 1;
        // Written with min and max since std::clamp would be undefined for an empty combo; here
        // the result is -1, no entry.
        select_index(std::min(std::max(current_index_ + step, 0), get_item_count() - 1));
        commit_selection();
        return true;
    }
    if (info.button != mouse_button_left) return false;
    if (info.action == mouse_press) {
        if (drop_down_)
            close_drop_down();
        else
            open_drop_down();
        // Makes the present entry the reference for the next commit, so that what is chosen from
        // here on is compared with it.
        highlighted_index_ = previous_index_ = current_index_;
        return true;
    }
    return info.action == mouse_release || info.action == mouse_drag_move;
}

bool combo::key_event(int virtual_key, int& key_state) {
            // The item sees every key first, and its answer is returned for keys the combo does
            // not step on.
            const bool handled = item::key_event(virtual_key, key_state);
    const bool stepping = virtual_key == platform::vk_up || virtual_key == platform::vk_down;
    // Held keys do not step further.
    if (key_state != key_state_pressed || skin_type_ != skin_combo || !stepping) return handled;
    const bool down = virtual_key == platform::vk_down;
    if (!drop_down_ || !search_field_ || !search_field_->is_editing()) {
        step_selection(down);
        commit_selection();
        return true;
    }
    search_field_->set_edit_mode(false);
    // Ending the edit may have closed the drop-down (search mode).
    if (!drop_down_) return true;
    const int rows = drop_down_->get_row_count();
    // The inner max keeps the bounds in order when the filter left no rows. With no current row,
    // down goes from -1 to 0.
    const int row = std::clamp(drop_down_->get_current_index() + (down ? 1 : -1), 0, std::max(rows - 1, 0));
    drop_down_->select_index(row);
    if (!ask_confirmation_) {
        select_index(get_full_index(row));
        commit_selection();
    }
    velg_interface::instance().give_focus_directly(drop_down_);
    return true;
}

}  // namespace kelm::velg
