/*
 * Constructs and queries a tree of listing entries, each numbered at construction from one shared
 * atomic counter. The counts and the id search recurse through the children, looking only below
 * the entry they are called on, while the path, date and size helpers derive their results from
 * the entry's own stored fields.
 */
#include "kelm/system/file_structure.h"

#include <algorithm>
#include <atomic>

#include "kelm/string_utils.h"
#include "kelm/system/file_time.h"

namespace kelm::system {
namespace {

std::atomic<int32_t> next_id{0};

}  // namespace

file_structure::file_structure() : id(next_id.fetch_add(1)) {}

file_structure::file_structure(std::string name, std::string location, bool is_folder, uint64_t creation_time,
                               uint64_t last_write_time, std::string type_name, uint64_t size,
                               uint64_t last_access_time)
    : name(std::move(name)),
      location(std::move(location)),
      id(next_id.fetch_add(1)),
      is_folder(is_folder),
      creation_time(creation_time),
      last_write_time(last_write_time),
      last_access_time(last_access_time),
      size(size),
      type_name(std::move(type_name)) {}

std::string file_structure::get_full_path() const { return is_folder ? location : join_path(location, name, ""); }

timing::date_time file_structure::get_modification_date() const { return filetime_to_date_time(last_write_time); }

std::string file_structure::get_size_text() const {
    static const char* const units[] = {" kB", " MB", " GB", " TB"};
    float value = static_cast<float>(size) / 1024.0f;
    int divisions = 0;
    // The value starts in kB, so three divisions reach TB, the last unit; the limit keeps the
    // index inside units. A size of 5 * 1024^5 bytes therefore prints as "5120.0 TB", and 0 bytes
    // as "0.0 kB".
    while (value > 1024.0f && divisions < 3) {
        value /= 1024.0f;
        ++divisions;
    }
    return string_format("%.1f%s", static_cast<double>(value), units[divisions]);
}

std::vector<std::shared_ptr<file_structure>> file_structure::get_folders() const {
    std::vector<std::shared_ptr<file_structure>> folders;
    for (const auto& child : children)
        if (child->is_folder) folders.push_back(child);
    return folders;
}

size_t file_structure::count_folders() const {
    size_t count = 0;
    for (const auto& child : children)
        if (child->is_folder) count += 1 + child->count_folders();
    return count;
}

size_t file_structure::count_entries() const {
    size_t count = children.size();
    // The direct children are already in count, so each child adds only what lies below it; a
    // childless entry adds 0.
    for (const auto& child : children) count += child->count_entries();
    return count;
}

std::shared_ptr<file_structure> file_structure::find_by_id(int32_t wanted_id) const {
    // This entry's own id is not compared; only descendants can be returned.
    for (const auto& child : children) {
        if (child->id == wanted_id) return child;
        if (auto found = child->find_by_id(wanted_id)) return found;
    }
    return nullptr;
}

void file_structure::remove_child(const file_structure& child) {
    std::erase_if(children, [&](const auto& entry) { return entry->id == child.id; });
}

}  // namespace kelm::system
