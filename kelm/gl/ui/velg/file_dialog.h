#pragma once
// file_dialog: the message box that browses folders to open or save files: a navigation bar, a
// folder tree and the places beside a sorted table of the folder's entries, and a footer with the
// file name and the file-type filter. It also copies, moves, renames and creates folders, never
// losing a source (file_transfer.h). Every dialog opens where the previous one closed, with its
// size, splitter, sort order and bookmarks. The chosen path comes back in the confirm button's
// event text, several paths joined with "|".

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/file_transfer.h"
#include "kelm/gl/ui/velg/message_box.h"

namespace kelm::gl {
class texture;
}

namespace kelm::system {
class file_structure;
}

namespace kelm::velg {

class button;
class combo;
class label;
class line;
class list;
class list_item;
class table;

// A named set of file name patterns offered by the file-type filter ("*.exe"; ".*" admits all).
struct file_type_filter {
    std::string name;
    std::vector<std::string> patterns;
};

// A place or a bookmark: kind 0 Desktop, 1 Downloads, 2 working folder, -1 a bookmark.
struct place_entry {
    std::string name;
    std::string path;
    int kind = -1;
};

// A folder of another computer mounted here: the share as its server names it ("//nas/show",
// "nas:/export/show") and the folder it is mounted on.
struct network_share {
    std::string source;
    std::string point;
    bool operator==(const network_share&) const = default;
};

inline constexpr int mode_open_file = 0;
inline constexpr int mode_open_files = 1;
inline constexpr int mode_select_folder = 2;
inline constexpr int mode_save_file = 3;
inline constexpr int mode_select_folder_with_files = 4;

class file_dialog : public message_box {
public:
    using entry_ptr = std::shared_ptr<system::file_structure>;
    using entries = std::vector<entry_ptr>;
    using drive_source = std::function<std::vector<std::string>()>;
    using network_source = std::function<std::vector<network_share>()>;

    // A start folder that does not exist gives way to the process's current directory.
    file_dialog(const std::string& title, int id, bool modal, const message_box_button& accept,
                const message_box_button& cancel, const message_box_button& extra,
                const std::vector<file_type_filter>& filters, int mode, const std::string& start_folder);
    // Leaves its position to the next dialog.
    ~file_dialog() override;

    // The process-wide values every dialog starts from.
    static vec2i get_remembered_position() { return dialog_position_; }
    static void set_remembered_geometry(vec2i position, vec2i size);
    static vec2i get_default_size() { return default_dialog_size_; }
    static int get_tree_pane_width() { return tree_pane_width_; }
    static int get_sort_key() { return sort_key_; }
    static void set_sort_key(int key) { sort_key_ = key; }
    static bool are_places_folded() { return places_folded_; }
    static std::vector<place_entry>& bookmarks() { return bookmarks_; }
    // The drive roots of the folder tree: the mounted file systems a user sees unless replaced.
    static void set_drive_source(drive_source source);
    static std::vector<std::string> get_mounted_drives();
    // The removable media among the lines of /proc/self/mounts: what is mounted below /media and
    // /run/media, octal escapes undone.
    static std::vector<std::string> get_media_mount_points(const std::string& mounts);
    // What the "Network" view lists: the shares of other computers mounted here (CIFS, NFS, SSHFS
    // and their kin) unless replaced; this system browses no network for computers.
    static void set_network_source(network_source source);
    static std::vector<network_share> get_mounted_network_shares();
    // The network mounts among the lines of /proc/self/mounts, octal escapes undone.
    static std::vector<network_share> get_network_shares(const std::string& mounts);

    static std::vector<std::string> get_drag_names();
    static std::vector<place_entry> get_places();
    static std::string normalize_path(const std::string& path);

    int get_mode() const { return mode_; }
    bool is_file_type_shown() const { return filters_active_; }
    const std::vector<file_type_filter>& get_filters() const { return filters_; }
    entry_ptr get_current_folder() const { return current_folder_; }
    entry_ptr get_computer_root() const { return computer_root_; }
    entry_ptr get_network_root() const { return network_root_; }
    const entries& get_selection() const { return selection_; }
    const entries& get_clipboard() const { return clipboard_; }
    bool is_clipboard_cut() const { return clipboard_cut_; }
    const std::deque<entry_ptr>& get_back_history() const { return back_history_; }
    const std::deque<entry_ptr>& get_forward_history() const { return forward_history_; }
    button* get_back_button() const { return back_button_; }
    button* get_forward_button() const { return forward_button_; }
    label* get_path_label() const { return path_label_; }
    list* get_folder_tree() const { return folder_tree_; }
    list* get_places_list() const { return places_list_; }
    list* get_bookmarks_list() const { return bookmarks_list_; }
    widget* get_tree_pane() const { return tree_pane_; }
    line* get_splitter() const { return splitter_; }
    label* get_empty_label() const { return empty_label_; }
    table* get_file_table() const { return file_table_; }
    combo* get_file_name_field() const { return file_name_field_; }
    combo* get_file_type_combo() const { return file_type_combo_; }

    void adjust_layout();
    void open_file_name_list();
    void hide() override;
    bool mouse_event(const mouse_info& info) override;
    bool key_event(int virtual_key, int& key_state) override;
    bool focus_in(item* gaining) override;
    void button_0_pressed(event& e) override;
    void button_2_pressed(event& e) override;

    // Listing and table.
    void open_folder(const std::string& path, bool record_history);
    void refresh(uint64_t now, bool force);
    // The once-a-second check of the draw hook, callable on its own.
    void check_for_changes();
    void fill_file_table();
    void reset_sort_marks();
    void update_navigation();
    void fill_file_name_combo();
    void update_file_name_from_selection();
    std::string get_row_name(int row) const;
    bool passes_filter(const system::file_structure& file) const;

    // Folder tree.
    void update_folder_tree(uint64_t now);
    void expand_tree_folder(int id, list* tree, const entry_ptr& root);
    void collapse_tree_folder(int id, list* tree, const entry_ptr& root);
    void resync_tree_folder(const std::string& path);

    // Navigation and selection.
    void go_back(event& e);
    void go_forward(event& e);
    void go_up(event& e);
    bool enter_selected_folder();
    void select_row(int row);
    void select_by_prefix(const std::string& prefix, bool next);
    void select_entry_by_path(const std::string& path);
    void on_path_label_event(event& e);
    void on_places_event(event& e);
    void on_bookmarks_event(event& e);
    void on_folder_tree_event(event& e);
    void on_file_table_event(event& e);
    void on_file_name_event(event& e);
    void add_bookmark(event& e);
    void on_places_panel_event(event& e);
    void on_splitter_moved(event& e);
    void on_file_type_changed(event& e);

    // Confirmation and file operations.
    void append_filter_extension();
    bool matches_filter(const std::string& extension) const;
    std::string get_filter_extension() const;
    std::vector<std::string> get_selected_file_paths() const;
    std::vector<std::string> get_selected_file_paths_recursive() const;
    void copy_selection(bool move);
    void paste_entries(const std::string& target, int first);
    void move_selection_into(const entry_ptr& target);
    static std::string create_unique_folder(const std::string& path);
    void create_new_folder(event& e);
    void start_rename();
    void on_save_answer(event& e);
    void on_file_exists_answer(event& e);
    void on_folder_exists_answer(event& e);

protected:
    void on_draw(vec2i position, float alpha) override;

private:
    // Construction.
    void build_navigation_bar(widget* content);
    void build_browser_area(widget* content);
    void build_left_column(widget* row);
    void build_file_table(widget* row);
    void build_footer(widget* content);
    list* make_places_list(const std::string& name);
    void append_bookmark_row(const place_entry& bookmark);
    void centre_on_first_opening();

    // Listing.
    void list_real_folder(const std::string& path);
    void show_pseudo_folder(const std::string& name);
    // The network root's children become the shares mounted now.
    void fill_network_root();
    void fill_folder_rows(entries folders, int& next_row);
    void fill_file_rows(entries files, int& next_row);
    void fill_row(const system::file_structure& entry, int row, bool is_file);
    entry_ptr find_row_entry(int row) const;
    int find_filter_index() const;

    // Tree.
    void add_drive_to_tree(const std::string& drive, int row, int index);
    list_item* make_tree_item(const system::file_structure& entry) const;
    void replace_tree_children(list* tree, int row, const std::vector<list_item*>& items);
    struct file_item;
    void compare_folder_children(const entry_ptr& folder, std::vector<file_item>& inserted, entries& removed);
    // Brings the rows of a shown (expanded) folder up to date with the disk, then those of its
    // expanded sub-folders; a folder unchanged since the last check is not re-listed unless forced.
    void sync_tree_subtree(const entry_ptr& entry, uint64_t now, list* tree, bool force);

    // Navigation.
    void clear_list_selections(list* first, list* second);
    void focus_table();
    void type_to_select(int virtual_key);
    void scroll_table_to(int row);

    // Operations.
    // "Computer" or "Network": a view of the dialog's own, no folder on disk.
    static bool is_pseudo_folder(const std::string& path);
    // A top entry of the "Computer" or "Network" view: never copied, cut or dragged.
    bool is_drive_or_share(const entry_ptr& entry) const;
    void press_confirm(const std::string& result);
    void show_not_found(const std::string& lead);
    void show_message(const std::string& text);
    void show_prompt(const std::string& text, const std::vector<std::string>& captions,
                     void (file_dialog::*answer)(event&), const std::string& path);
    // "Computer" or "Network" as the folder of an action: the message that refuses it, and true.
    bool refuses_view(const std::string& folder, const std::string& action);
    bool refuses_rename(const entry_ptr& entry);
    bool paste_folder(const std::string& source, const std::string& destination, int index);
    bool paste_file(const system::file_structure& entry, const std::string& destination, int index);
    // Copies or moves one clipboard entry and says what became of it; true when it arrived whole.
    bool transfer_entry(const std::string& source, const std::string& destination, bool is_folder, bool merge);
    void continue_paste();
    void rename_entry(event& e);
    // The message after a copy or a move that did not complete: where the files are.
    void report_transfer(file_transfer::outcome result, const std::string& source, const std::string& destination);

    button* back_button_ = nullptr;
    button* forward_button_ = nullptr;
    label* path_label_ = nullptr;
    widget* tree_pane_ = nullptr;
    list* folder_tree_ = nullptr;
    list* bookmarks_list_ = nullptr;
    list* places_list_ = nullptr;
    line* places_separator_ = nullptr;
    widget* places_panel_ = nullptr;
    line* splitter_ = nullptr;
    label* empty_label_ = nullptr;
    table* file_table_ = nullptr;
    // The skin's file and folder images, shared by the rows that show them; null without GL.
    std::shared_ptr<gl::texture> file_icon_;
    std::shared_ptr<gl::texture> folder_icon_;
    combo* file_name_field_ = nullptr;
    combo* file_type_combo_ = nullptr;
    bool filters_active_;
    uint64_t last_check_time_ = 0;
    int64_t last_check_ms_ = 0;
    int mode_;
    int64_t last_typed_time_ = 0;
    std::string typed_prefix_;
    entries clipboard_;
    bool clipboard_cut_ = false;
    int pending_paste_index_ = 0;
    std::string pending_paste_path_;
    // Where the waiting paste goes on after its prompt: the folder it was pasting into.
    std::string pending_paste_target_;
    std::vector<file_type_filter> filters_;
    entries selection_;
    std::deque<entry_ptr> back_history_;
    std::deque<entry_ptr> forward_history_;
    entry_ptr computer_root_;
    entry_ptr network_root_;
    entry_ptr current_folder_;

    static vec2i default_dialog_size_;
    static int tree_pane_width_;
    static int sort_key_;
    static bool places_folded_;
    static std::vector<place_entry> bookmarks_;
    static vec2i dialog_position_;
    static drive_source drive_source_;
    static network_source network_source_;
};

}  // namespace kelm::velg
