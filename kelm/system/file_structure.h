#pragma once
// One entry of a folder listing (a file, a folder or a server's shared folder) with the entries
// listed below it. Entries live on the heap behind shared pointers; a parent owns its children.
// The listing itself is in directory_listing.h. A tree is not synchronised: one thread at a time
// builds or changes it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelm/timing/date_time.h"

namespace kelm::system {

// The bits with which a listing chooses the entries it keeps.
struct file_kind {
    static constexpr uint32_t archive = 1;     // a file
    static constexpr uint32_t directory = 2;   // a folder
    static constexpr uint32_t hidden = 4;      // a name that starts with "."
    static constexpr uint32_t normal = 8;      // a file without other attributes (none here)
    static constexpr uint32_t system = 16;     // a device, socket or pipe
};

class file_structure {
public:
    // Empty texts, zero times and size, a folder; an id of its own.
    file_structure();
    // Takes the next id of a process-wide counter (safe from any thread).
    file_structure(std::string name, std::string location, bool is_folder, uint64_t creation_time,
                   uint64_t last_write_time, std::string type_name, uint64_t size, uint64_t last_access_time);
    // Moving carries every field, the id included; copies would repeat an id.
    file_structure(file_structure&&) = default;
    file_structure& operator=(file_structure&&) = default;
    file_structure(const file_structure&) = delete;
    file_structure& operator=(const file_structure&) = delete;

    const std::string& get_name() const { return name; }
    const std::string& get_location() const { return location; }
    int32_t get_id() const { return id; }
    uint64_t get_size() const { return size; }
    uint64_t get_write_time() const { return last_write_time; }
    const std::string& get_type_name() const { return type_name; }

    // A folder's location; a file's location joined with its name.
    std::string get_full_path() const;
    // The last write as local time.
    timing::date_time get_modification_date() const;
    // "1.5 kB", "1024.0 kB", "1.0 MB": one decimal, divided by 1024 while above 1024, up to TB.
    std::string get_size_text() const;

    size_t get_child_count() const { return children.size(); }
    std::vector<std::shared_ptr<file_structure>> get_folders() const;
    // Folders among all descendants (only folders are descended into).
    size_t count_folders() const;
    size_t count_entries() const;
    // The descendant with the id (each child before its own children); empty when none.
    std::shared_ptr<file_structure> find_by_id(int32_t wanted_id) const;
    void remove_child(const file_structure& child);

    std::vector<std::shared_ptr<file_structure>> children;
    std::string name;      // with extension; a folder's or share's name
    std::string location;  // folder: its own full path; file: the folder it was found in, as given
    int32_t id = 0;
    bool is_folder = true;
    uint64_t creation_time = 0;  // file times (file_time.h)
    uint64_t last_write_time = 0;
    uint64_t last_access_time = 0;
    uint64_t size = 0;  // 0 for folders and shares
    std::string type_name;
};

}  // namespace kelm::system
