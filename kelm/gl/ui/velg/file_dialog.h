#pragma once
// file_dialog: the message box that browses folders to open or save files: a navigation bar, a
// folder tree beside a table of the folder's entries, and a footer with the file name and the
// file-type filter. Every dialog opens where the previous one closed, with its size.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/message_box.h"

namespace kelm::system {
class file_structure;
}

namespace kelm::velg {

class button;
class combo;
class label;
class line;
class list;
class skin_image;
class table;

// A named set of file name patterns offered by the file-type filter.
struct file_filter {
    std::string name_;
    std::vector<std::string> patterns_;
};

// What the dialog selects; the third button is used in mode 1 only, the file-type filter never
// in mode 2.
inline constexpr int file_dialog_mode_with_third_button = 1;
inline constexpr int file_dialog_mode_without_filter = 2;
inline constexpr int file_dialog_mode_save = 3;

class file_dialog : public message_box {
public:
    // A start folder that does not exist gives way to the process's current directory.
    file_dialog(const std::string& title, int id, bool modal, const message_box_button& button_0,
                const message_box_button& button_1, const message_box_button& button_2,
                const std::vector<file_filter>& filters, int mode, const std::string& start_folder);
    // Leaves its position to the next dialog.
    ~file_dialog() override;

    // Where the next dialog opens, (-1, -1) centring it on the workspace; the geometry gives
    // its size too.
    static vec2i get_remembered_position() { return remembered_position_; }
    static void set_remembered_geometry(vec2i position, vec2i size);

    int get_mode() const { return mode_; }
    bool is_file_type_shown() const { return file_type_shown_; }
    const std::vector<file_filter>& get_filters() const { return filters_; }
    std::shared_ptr<system::file_structure> get_current_folder() const { return current_folder_; }

protected:
    button* back_button_ = nullptr;
    button* forward_button_ = nullptr;
    label* path_label_ = nullptr;
    widget* browser_widgets_[2] = {nullptr, nullptr};
    list* browser_lists_[2] = {nullptr, nullptr};
    line* browser_lines_[2] = {nullptr, nullptr};
    list* folder_tree_ = nullptr;
    label* empty_folder_label_ = nullptr;
    table* file_table_ = nullptr;
    const skin_image* file_icon_ = nullptr;
    const skin_image* folder_icon_ = nullptr;
    combo* file_name_combo_ = nullptr;
    combo* file_type_combo_ = nullptr;
    bool file_type_shown_;
    uint64_t last_refresh_time_ = 0;
    uint64_t last_refresh_ms_ = 0;
    int mode_;
    uint64_t last_key_time_ = 0;
    std::string typed_prefix_;
    std::vector<std::shared_ptr<system::file_structure>> clipboard_entries_;
    bool clipboard_cut_ = false;
    int paste_answer_ = 0;
    std::string paste_target_;
    std::vector<file_filter> filters_;
    std::vector<std::shared_ptr<system::file_structure>> selected_entries_;
    std::deque<std::string> back_history_;
    std::deque<std::string> forward_history_;
    std::shared_ptr<system::file_structure> root_structure_;
    std::shared_ptr<system::file_structure> listing_;
    std::shared_ptr<system::file_structure> current_folder_;

private:
    // The content widget: the dialog resizable within 400 x 300 and at the remembered size.
    void build_content();
    // The first dialog of the process goes to the middle of the workspace.
    void centre_on_first_opening();

    static vec2i remembered_position_;
    static vec2i remembered_size_;
};

}  // namespace kelm::velg
