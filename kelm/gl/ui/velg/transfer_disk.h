#pragma once
// transfer_disk: the steps by which the file dialog changes the disk when it copies and moves,
// one entry at a time. The real disk is used unless a test installs another, which may fail a
// counted step or change a source between two steps. The walks that decide which steps to take
// are in file_transfer.h.

#include <string>
#include <system_error>

namespace kelm::velg {

class transfer_disk {
public:
    virtual ~transfer_disk() = default;

    // A whole copy of one file (links followed), checked as it is written; a failure leaves the
    // destination as it was.
    virtual bool copy_file(const std::string& source, const std::string& destination);
    // The link itself, pointing where the source points, replacing what the destination held.
    virtual bool copy_link(const std::string& source, const std::string& destination);
    // One new folder; false when anything is at the path already.
    virtual bool make_folder(const std::string& path);
    // A file, a link or an empty folder; never what lies below a folder.
    virtual bool remove(const std::string& path);
    // The error of rename(2): none, or the reason it did not happen.
    virtual std::error_code rename(const std::string& source, const std::string& destination);

    // The disk in use: the real one, or the one a test installed (null puts the real one back).
    // The installer keeps the disk alive while it is installed.
    static transfer_disk& current();
    static void install(transfer_disk* disk);
};

}  // namespace kelm::velg
