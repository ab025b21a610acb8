#pragma once
// Data files that several processes change (the registry hives, for one). Every change is a
// read-modify-write under an exclusive lock, and the file is replaced atomically, so a reader
// sees the old content or the new one, never a part of either.

#include <functional>
#include <string>
#include <system_error>

namespace kelm::platform {

// The whole file. An absent file gives an empty content, exists false and no error.
std::error_code read_shared_file(const std::string& path, std::string& content, bool& exists);

// Who may read a replaced file; only its owner writes it either way.
enum class file_access { everyone, owner_only };

// Writes the content to a temporary file beside path, syncs it and renames it over path, so that
// a crash or a full disk leaves the old content or the new one, never a part of either. On an
// error the old file stays as it was and the temporary file is removed. A link at path is
// replaced, not followed.
std::error_code replace_file(const std::string& path, const std::string& content,
                             file_access access = file_access::everyone);

// What a change does with a file that does not exist.
enum class shared_file_absent { is_empty, is_an_error };

// Takes an exclusive lock on path + ".lock" (made with its folder when missing; blocks while
// another process or thread holds it; released with its holder, even when that one dies), reads
// the file (empty when absent, or no_such_file_or_directory with `absent` is_an_error, before
// any folder is made) and calls change on its content. When change returns no error the
// changed content is written to a temporary file beside the data file, synced, and renamed over
// it; content that change left as it was is not written again. The first error of change or of the file system is returned; the file is then unchanged.
std::error_code update_shared_file(const std::string& path,
                                   const std::function<std::error_code(std::string& content)>& change,
                                   shared_file_absent absent = shared_file_absent::is_empty);

}  // namespace kelm::platform
