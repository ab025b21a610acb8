#include "kelm/gl/ui/velg/file_dialog.h"

#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/file_structure.h"
#include "kelm/system/file_time.h"
#include "kelm/system/system_folders.h"
#include "kelm/string_utils.h"

namespace kelm::velg {
namespace {

constexpr int skin_file_icon = 119;
constexpr int skin_folder_icon = 120;
constexpr vec2i unplaced{-1, -1};

// The folder the dialog shows first, not yet listed.
std::shared_ptr<system::file_structure> start_folder_record(const std::string& requested) {
    const std::string folder = system::directory_exists(requested) ? requested : system::get_current_directory();
    auto record = std::make_shared<system::file_structure>();
    record->name = get_file_name(folder, true);
    record->location = folder;
    return record;
}

}  // namespace

vec2i file_dialog::remembered_position_ = unplaced;
vec2i file_dialog::remembered_size_{735, 400};

file_dialog::file_dialog(const std::string& title, int id, bool modal, const message_box_button& button_0,
                         const message_box_button& button_1, const message_box_button& button_2,
                         const std::vector<file_filter>& filters, int mode, const std::string& start_folder)
    : message_box(title, id, remembered_position_, modal),
      file_type_shown_(!filters.empty() && mode != file_dialog_mode_without_filter),
      mode_(mode),
      filters_(filters),
      current_folder_(start_folder_record(start_folder)) {
    build_content();
    buttons_[0] = button_0;
    buttons_[1] = button_1;
    if (mode_ == file_dialog_mode_with_third_button) buttons_[2] = button_2;
    widget* row = add_buttons();
    row->set_margin(6);
    row->set_placement(placement_bottom_right);
    last_refresh_time_ = system::get_current_filetime();
    centre_on_first_opening();
    set_close_button(true, 12);
}

file_dialog::~file_dialog() {
    remembered_position_ = position_;
}

void file_dialog::set_remembered_geometry(vec2i position, vec2i size) {
    remembered_position_ = position;
    remembered_size_ = size;
}

void file_dialog::build_content() {
    auto* content = new widget("", invalid_id, true, false, true, {0, 0});
    set_min_size(400, 300);
    set_size_from_vector(remembered_size_);
    set_margin(7);
    set_resizable(true);
    set_scroll_policy(scroll_never, scroll_never);
    content->set_scroll_policy(scroll_never, scroll_never);
    skin& images = velg_interface::instance().get_skin();
    file_icon_ = images.get_texture(skin_file_icon, 1, 0).image;
    folder_icon_ = images.get_texture(skin_folder_icon, 1, 0).image;
    content_w_ = content;
    insert_item(content);
}

void file_dialog::centre_on_first_opening() {
    if (remembered_position_ != unplaced) return;
    const velg_interface& ui = velg_interface::instance();
    const vec2i size = get_size();
    remembered_position_ = {ui.get_workspace_width() / 2 - size.x / 2, ui.get_workspace_height() / 2 - size.y / 2};
    set_position(remembered_position_.x, remembered_position_.y);
}

}  // namespace kelm::velg
