/*
 * Builds and lays out a dialog for choosing files or folders on top of a message box. The
 * constructor opens the start folder, then creates a navigation bar, a row with folder tree,
 * places and file table, and a footer, and last fills the table and computes the sizes. Widget
 * callbacks lead back into the dialog's methods, and those that change the geometry end in
 * adjust_layout, which derives the sizes from the current dialog size. Size, position, pane width,
 * folded state and bookmarks are static, so one dialog passes them on to the next.
 */
#include "kelm/gl/ui/velg/file_dialog.h"

#include <algorithm>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/table_selection.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/file_structure.h"
#include "kelm/system/file_time.h"
#include "kelm/system/system_folders.h"

namespace kelm::velg {
namespace {

constexpr int skin_close = 12;
constexpr int skin_clip = 15;
constexpr int skin_bookmark_delete = 23;
constexpr int skin_up = 34;
constexpr int skin_left = 36;
constexpr int skin_right = 37;
constexpr int skin_file_icon = 119;
constexpr int skin_folder_icon = 120;
constexpr int skin_new_folder = 135;
constexpr int skin_star = 136;
// Marks a position that has not been chosen yet; centre_on_first_opening compares against it.
constexpr vec2i unplaced{-1, -1};

// A fixed-size icon button of the navigation bar; its label is its tooltip.
button* make_icon_button(const std::string& caption, int skin_type, vec2i size, std::function<void(event&)> on_press) {
    auto* b = new button(caption, invalid_id);
    b->set_label_as_tooltip(true);
    b->set_label(caption);
    b->set_skin_type(skin_type);
    b->set_size(size.x, size.y);
    b->set_callback(std::move(on_press));
    return b;
}

// A handle of its own on a skin image's texture, so that a reloaded skin leaves the rows theirs.
std::shared_ptr<gl::texture> skin_texture(skin& images, int skin_type) {
    // A skin type without an image gives a null texture, which callers must be ready for.
    const skin_image* image = images.get_texture(skin_type, 1, 0).image;
    return image ? get_backend().clone_texture(image->get_texture()) : nullptr;
}

label* make_footer_label(const std::string& text) {
    auto* caption = new label(text, invalid_id);
    caption->set_editable(false);
    caption->set_cursor_id(cursor_arrow);
    // A common minimum width lines up the fields that follow the captions in the footer rows.
    caption->set_min_size(65, 16);
    caption->set_alignment(1, 0);
    return caption;
}

widget* make_row(const std::string& name) {
    auto* row = new widget(name, invalid_id, true, false, true, {0, 0});
    row->set_layout_mode(layout_horizontal);
    return row;
}

}  // namespace

// These values belong to the class, not to one dialog. They last as long as the process does and
// are changed by whichever dialog was used last.
vec2i file_dialog::default_dialog_size_{735, 400};
int file_dialog::tree_pane_width_ = 200;
int file_dialog::sort_key_ = 0;
bool file_dialog::places_folded_ = false;
std::vector<place_entry> file_dialog::bookmarks_;
vec2i file_dialog::dialog_position_ = unplaced;

file_dialog::file_dialog(const std::string& title, int id, bool modal, const message_box_button& accept,
                         const message_box_button& cancel, const message_box_button& extra,
                         const std::vector<file_type_filter>& filters, int mode, const std::string& start_folder)
    : message_box(title, id, dialog_position_, modal),
      filters_active_(!filters.empty() && mode != mode_select_folder),
      mode_(mode),
      filters_(filters) {
    // The folder is opened before any widget exists, because the navigation bar puts its path into
    // the path label. A start folder that does not exist falls back to the current directory.
    open_folder(system::directory_exists(start_folder) ? start_folder : system::get_current_directory(), false);
    auto* content = new widget("", invalid_id, true, false, true, {0, 0});
    set_min_size(400, 300);
    // The size must be set before adjust_layout runs below, as that reads it back through
    // get_size.
    set_size_from_vector(default_dialog_size_);
    set_margin(7);
    set_resizable(true);
    set_scroll_policy(scroll_never, scroll_never);
    content->set_scroll_policy(scroll_never, scroll_never);
    skin& images = velg_interface::instance().get_skin();
    // The icons are fetched before the file table is filled further down.
    file_icon_ = skin_texture(images, skin_file_icon);
    folder_icon_ = skin_texture(images, skin_folder_icon);
    build_navigation_bar(content);
    build_browser_area(content);
    build_footer(content);
    // Set only after the three parts are built; until then adjust_layout returns without doing
    // anything.
    content_w_ = content;
    insert_item(content);
    // The button slots have to be filled before add_buttons is called. The third one is used only
    // when opening files.
    buttons_[0] = accept;
    buttons_[1] = cancel;
    if (mode_ == mode_open_files) buttons_[2] = extra;
    widget* row = add_buttons();
    row->set_margin(6);
    row->set_placement(placement_bottom_right);
    fill_file_table();
    fill_file_name_combo();
    adjust_layout();
    last_check_time_ = system::get_current_filetime();
    centre_on_first_opening();
    set_close_button(true, skin_close);
}

file_dialog::~file_dialog() {
    // Remembers where the dialog stood when it was destroyed, so the next one opens there instead
    // of being centred.
    dialog_position_ = position_;
}

void file_dialog::set_remembered_geometry(vec2i position, vec2i size) {
    // Affects dialogs constructed afterwards; one that is already open is not moved or resized.
    dialog_position_ = position;
    default_dialog_size_ = size;
}

std::vector<std::string> file_dialog::get_drag_names() {
    // The file table and the folder tree both accept these names, so entries can be dragged within
    // each and between them. The second name must match the string id given to the folder tree.
    return {"File browser", "Folder tree"};
}

std::vector<place_entry> file_dialog::get_places() {
    const std::string working = system::get_current_directory();
    // The last number becomes the id of the row in the places list, while bookmarks use -1
    // instead.
    return {{"Desktop", system::get_desktop_folder(), 0},
            {"Downloads", system::get_downloads_folder(), 1},
            {"Current Project Folder | " + get_file_name(working, true), working, 2}};
}

void file_dialog::build_navigation_bar(widget* content) {
    widget* bar = make_row("");
    back_button_ = make_icon_button("Back", skin_left, {20, 16}, [this](event& e) { go_back(e); });
    // Both history buttons start disabled, as there is no folder to go back or forward to yet.
    back_button_->set_enabled(false);
    forward_button_ = make_icon_button("Forward", skin_right, {20, 16}, [this](event& e) { go_forward(e); });
    forward_button_->set_enabled(false);
    bar->insert_item(back_button_);
    bar->insert_item(forward_button_);
    bar->insert_item(make_icon_button("Up", skin_up, {20, 16}, [this](event& e) { go_up(e); }));
    bar->insert_item(make_icon_button("New folder", skin_new_folder, {16, 16}, [this](event& e) { create_new_folder(e); }));
    path_label_ = new label(current_folder_ ? current_folder_->get_full_path() : "", invalid_id);
    path_label_->set_skin_type(skin_clip);
    path_label_->set_editable(true);
    path_label_->set_cursor_id(cursor_ibeam);
    path_label_->set_alignment(1, 0);
    path_label_->set_callback([this](event& e) { on_path_label_event(e); });
    bar->insert_item(path_label_);
    bar->insert_item(make_icon_button("Bookmark", skin_star, {16, 16}, [this](event& e) { add_bookmark(e); }));
    content->insert_item(bar);
}

void file_dialog::build_browser_area(widget* content) {
    widget* row = make_row("");
    build_left_column(row);
    splitter_ = new line(12, default_dialog_size_.y, 1.0f, true, invalid_id);
    splitter_->set_manipulable(true);
    splitter_->set_cursor_id(cursor_size_we);
    splitter_->set_callback([this](event& e) { on_splitter_moved(e); });
    row->insert_item(splitter_);
    build_file_table(row);
    // With filters active an empty table may only mean that nothing matches, so the wording
    // differs.
    empty_label_ = new label(filters_active_ ? "No items match your search." : "This folder is empty or inaccessible.",
                             invalid_id);
    empty_label_->set_visible(false);
    empty_label_->set_alignment(0, 0);
    empty_label_->set_placement(placement_absolute);
    row->insert_item(empty_label_);
    content->insert_item(row);
}

list* file_dialog::make_places_list(const std::string& name) {
    auto* rows = new list(name, invalid_id, true, false, true, {0, 0});
    rows->set_child_alignment(1, 1);
    // Rows are 10 narrower than the pane, so a pane of 200 gives rows of 190. The splitter handler
    // keeps the same difference.
    rows->set_items_size(tree_pane_width_ - 10, 20);
    rows->set_scroll_policy(scroll_never, scroll_never);
    return rows;
}

void file_dialog::build_left_column(widget* row) {
    auto* column = new widget("", invalid_id, true, false, true, {0, 0});
    column->set_scroll_policy(scroll_never, scroll_never);
    column->set_child_alignment(1, 1);
    tree_pane_ = new widget("", invalid_id, true, false, true, {0, 0});
    tree_pane_->set_min_size(100, 40);
    tree_pane_->set_size(tree_pane_width_, 0);
    tree_pane_->set_child_alignment(1, 1);
    tree_pane_->set_scroll_policy(scroll_never, scroll_when_needed);
    folder_tree_ = new list("Computer", invalid_id, true, false, true, {0, 0});
    folder_tree_->set_child_alignment(1, 1);
    folder_tree_->set_scroll_policy(scroll_never, scroll_when_needed);
    folder_tree_->set_accepted_drag_names(get_drag_names());
    folder_tree_->set_drop_on_items(true);
    folder_tree_->set_callback([this](event& e) { on_folder_tree_event(e); });
    // The root is an entry made up for the tree rather than read from disk. It is kept as a
    // member, so it stays alive after this method.
    computer_root_ = std::make_shared<system::file_structure>("Computer", "Computer", true, 0, 0, "", 0, 0);
    list_item* root_row = make_tree_item(*computer_root_);
    // The root row cannot be expanded by the user, so it is unfolded here to keep the rows below
    // it in view.
    root_row->set_expandable(false);
    root_row->set_folded(false);
    root_row->set_icon(nullptr, 1.0);
    folder_tree_->insert_list_item(root_row, 0, 0);
    folder_tree_->set_str_id("Folder tree", true, true);
    tree_pane_->insert_item(folder_tree_);
    column->insert_item(tree_pane_);

    places_panel_ = new widget("Bookmarks", invalid_id, true, true, true, {0, 0});
    places_panel_->set_minimize_allowed(true);
    places_panel_->set_scroll_policy(scroll_never, scroll_never);
    places_panel_->set_child_alignment(1, 1);
    places_panel_->set_callback([this](event& e) { on_places_panel_event(e); });
    places_list_ = make_places_list("Bookmarks");
    places_list_->set_callback([this](event& e) { on_places_event(e); });
    for (const place_entry& place : get_places()) {
        auto* entry = new list_item(place.name, place.kind);
        // The row shows the short name, and its tooltip gives the full path.
        entry->set_tooltip(place.path);
        places_list_->insert_list_item(entry, places_list_->get_row_count(), 0);
    }
    places_separator_ = new line(tree_pane_width_ - 10, 2, 2.0f, false, invalid_id);
    bookmarks_list_ = make_places_list("Bookmarks");
    bookmarks_list_->set_callback([this](event& e) { on_bookmarks_event(e); });
    for (const place_entry& bookmark : bookmarks_) append_bookmark_row(bookmark);
    places_panel_->insert_item(places_list_);
    places_panel_->insert_item(places_separator_);
    places_panel_->insert_item(bookmarks_list_);
    // Folding comes after the three children are in, and restores the state the last dialog was
    // left in.
    if (places_folded_) places_panel_->minimize();
    column->insert_item(places_panel_);
    row->insert_item(column);
}

void file_dialog::append_bookmark_row(const place_entry& bookmark) {
    // Bookmark rows share the id -1, so the id cannot tell them apart.
    auto* entry = new list_item(bookmark.name, -1);
    entry->set_tooltip(bookmark.path);
    entry->set_skin_icon(event_kind::action, skin_bookmark_delete);
    bookmarks_list_->insert_list_item(entry, bookmarks_list_->get_row_count(), 0);
}

void file_dialog::build_file_table(widget* row) {
    file_table_ = new table("", invalid_id);
    file_table_->set_column_header_height(20);
    file_table_->set_row_header_width(0);
    file_table_->set_size(480, 270);
    file_table_->set_cells_draggable(true);
    file_table_->set_resizable_headers(true);
    file_table_->set_sortable_headers(true);
    file_table_->set_accepted_drag_names(get_drag_names());
    // The four columns must exist before their headers can be fetched and labelled in the loop
    // below.
    file_table_->set_dimensions(0, 4);
    const std::pair<const char*, int> columns[] = {{"Name", 160}, {"Date modified", 130}, {"Type", 110}, {"Size", 80}};
    for (int column = 0; column < 4; ++column) {
        auto header = file_table_->get_column_header(column);
        header->set_label(columns[column].first);
        header->set_width(columns[column].second);
    }
    reset_sort_marks();
    {
        auto chosen = file_table_->get_selection();
        // Mode 2 is used only when opening files; saving and choosing a folder use mode 1.
        chosen->set_mode(mode_ == mode_open_files ? 2 : 1);
        chosen->set_modified(true);
    }
    file_table_->set_callback([this](event& e) { on_file_table_event(e); });
    row->insert_item(file_table_);
}

void file_dialog::build_footer(widget* content) {
    auto* footer = new widget("", invalid_id, true, false, true, {0, 0});
    footer->set_margin(0);
    widget* name_row = make_row("");
    name_row->set_child_alignment(1, 0);
    name_row->insert_item(make_footer_label("File name: "));
    file_name_field_ = new combo("", invalid_id);
    file_name_field_->set_options(combo_search_mode | combo_keep_text | combo_keep_search);
    file_name_field_->set_callback([this](event& e) { on_file_name_event(e); });
    name_row->insert_item(file_name_field_);
    footer->insert_item(name_row);
    // Without filters file_type_combo_ is not created, which is why other methods test it first.
    if (filters_active_) {
        widget* type_row = make_row("");
        type_row->set_child_alignment(1, 0);
        type_row->insert_item(make_footer_label("File type: "));
        file_type_combo_ = new combo("File type", invalid_id);
        file_type_combo_->set_alignment(1, 0);
        for (size_t index = 0; index < filters_.size(); ++index)
            file_type_combo_->insert_item({filters_[index].name, static_cast<int>(index)});
        // The first filter is selected before the callback is attached, so this choice does not
        // trigger a refill while the dialog is still being built.
        file_type_combo_->select_index(0);
        file_type_combo_->set_tooltip(file_type_combo_->get_current_text());
        file_type_combo_->set_callback([this](event& e) { on_file_type_changed(e); });
        type_row->insert_item(file_type_combo_);
        footer->insert_item(type_row);
    }
    content->insert_item(footer);
}

void file_dialog::centre_on_first_opening() {
    // A position left by an earlier dialog, or set through set_remembered_geometry, takes
    // precedence over centring.
    if (dialog_position_ != unplaced) return;
    const velg_interface& ui = velg_interface::instance();
    const vec2i size = get_size();
    // Integer halves are subtracted: a 1920 by 1080 workspace and a 735 by 400 dialog give 593 and
    // 340.
    dialog_position_ = {ui.get_workspace_width() / 2 - size.x / 2, ui.get_workspace_height() / 2 - size.y / 2};
    set_placement(placement_absolute);
    set_position(dialog_position_.x, dialog_position_.y);
}

void file_dialog::adjust_layout() {
    if (!content_w_) return;
    const vec2i size = get_size();
    const int footer = filters_active_ ? 18 : 0;
    // The fixed amounts leave room for margins and the button row: a 735 by 400 dialog gives the
    // content 715 by 346.
    content_w_->set_size(size.x - 20, size.y - 54);
    const int content_height = content_w_->get_height();
    // The tree gets the height that the places panel leaves over, so folding that panel enlarges
    // the tree. With filters, 18 more is kept free for the file type row.
    if (tree_pane_)
        tree_pane_->set_size(tree_pane_->get_width(),
                             content_height - (places_panel_ ? places_panel_->get_height() : 0) - footer - 64);
    if (splitter_) splitter_->set_size(12, content_height - footer - 60);
    if (path_label_) path_label_->set_size(size.x - 138, 16);
    if (file_table_) {
        if (empty_label_) {
            empty_label_->set_placement(placement_absolute);
            empty_label_->set_position(file_table_->get_position().x, 25);
        }
        // The width is what remains to the right of the table's left edge, so the table follows
        // when the tree pane changes.
        file_table_->set_size(size.x - file_table_->get_position().x - 30, size.y - 135);
    }
    if (file_name_field_) file_name_field_->set_size(size.x - 95, 16);
    if (file_type_combo_) file_type_combo_->set_size(size.x - 95, 16);
}

void file_dialog::open_file_name_list() {
    if (file_name_field_) file_name_field_->open_drop_down();
}

void file_dialog::hide() {
    // The dialog is only made invisible and the object lives on, so the waiting state has to be
    // cleared by hand.
    awaiting_answer_ = false;
    set_visible(false);
}

bool file_dialog::mouse_event(const mouse_info& info) {
    // The base class goes first, so that a resize by dragging is already in the size read below.
    // That size also becomes the default for the next dialog.
    const bool taken = message_box::mouse_event(info);
    if (info.action == mouse_drag_move) {
        default_dialog_size_ = get_size();
        adjust_layout();
    }
    return taken;
}

bool file_dialog::focus_in(item* gaining) {
    const bool taken = message_box::focus_in(gaining);
    // Runs on each gain of focus in save mode, after the base class has handled it.
    if (mode_ == mode_save_file) append_filter_extension();
    return taken;
}

void file_dialog::on_splitter_moved(event& e) {
    if (e.event_type != event_kind::line_dragged) return;
    if (!tree_pane_ || !file_table_ || !bookmarks_list_ || !places_list_ || !places_separator_) return;
    // The pane gains what the table loses: a move of 30 turns 200 and 480 into 230 and 450. The
    // fraction of the move is cut off.
    const int width = tree_pane_->get_width() + static_cast<int>(e.a_data);
    if (width <= 100) return;
    const int table_width = file_table_->get_width() - static_cast<int>(e.a_data);
    // Both limits are checked before anything is changed, so a drag that would make either side
    // too narrow is ignored as a whole and leaves the remembered width alone.
    if (table_width <= 200) return;
    tree_pane_width_ = width;
    tree_pane_->set_size(width, tree_pane_->get_height());
    file_table_->set_size(table_width, file_table_->get_height());
    places_list_->set_items_size(width - 10, 20);
    bookmarks_list_->set_items_size(width - 10, 20);
    places_separator_->set_width(width - 10);
    adjust_layout();
}

void file_dialog::on_places_panel_event(event& e) {
    // Other events of the panel do not change its height and need no new layout.
    if (e.event_type != event_kind::minimised && e.event_type != event_kind::restored) return;
    places_folded_ = e.event_type == event_kind::minimised;
    adjust_layout();
}

void file_dialog::add_bookmark(event&) {
    if (!current_folder_ || !bookmarks_list_) return;
    const std::string path = current_folder_->get_full_path();
    // Trailing slashes are removed first, so that a path such as "/data/work/" still yields its
    // last folder as the name.
    std::string name = get_file_name(remove_trailing_slashes(path), true);
    // The root of the file system has no name of its own.
    if (name.empty()) name = path;
    // Bookmarks are unique by exact path, while two folders of the same name may both be listed.
    if (std::ranges::any_of(bookmarks_, [&](const place_entry& b) { return b.path == path; })) return;
    // The shared list and the visible rows both grow at the end, so their order stays the same.
    bookmarks_.push_back({name, path, -1});
    append_bookmark_row(bookmarks_.back());
    adjust_layout();
}

void file_dialog::on_file_type_changed(event&) {
    if (!file_type_combo_) return;
    file_type_combo_->set_tooltip(file_type_combo_->get_current_text());
    // The table is refilled first, because the file name is then taken from the selection in the
    // new rows.
    fill_file_table();
    update_file_name_from_selection();
}

}  // namespace kelm::velg
