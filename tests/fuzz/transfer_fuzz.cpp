// The values of the file-transfer commands that peers send: read, written as blocks and read
// again; and a file name that passes the check stays inside the folder it is stored in.

#include <filesystem>

#include "kelm/socket/agent/file_transfer_values.h"
#include "kelm/string_utils.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm;

// Far beyond any value of these commands (a packet's payload travels beside its value).
constexpr size_t max_value = 1 << 16;

std::string write_fields(const socket::transfer_fields& fields) {
    return socket::transfer_field_block("transfer_id", fields.transfer_id) +
           socket::transfer_field_block("master", fields.master) +
           socket::transfer_field_block("filename", fields.filename) +
           socket::transfer_field_block("system_name", fields.system_name) +
           socket::transfer_field_block("packet_idx", fields.packet_idx) +
           socket::transfer_field_block("file_size", fields.file_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_value) return 0;
    fuzz::quiet_log();
    const socket::transfer_fields read = socket::read_transfer_fields(fuzz::as_text(data, size));
    fuzz::require(socket::read_transfer_fields(write_fields(read)) == read, "fields that do not read back as written");

    const std::string name = get_file_name(read.filename);
    if (socket::is_safe_received_file_name(name)) {
        const std::filesystem::path folder = "/imported";
        const std::filesystem::path stored = (folder / name).lexically_normal();
        fuzz::require(stored.parent_path() == folder, "an accepted file name that leaves its folder");
    }
    return 0;
}
