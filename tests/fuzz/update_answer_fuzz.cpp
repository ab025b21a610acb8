// The update server's answer to a latest-version question: read as a version record, written
// and read again.

#include "kelm/socket/update_query.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm;

// Far beyond any version record; the HTTP client takes whole bodies into memory.
constexpr size_t max_answer = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_answer) return 0;
    fuzz::quiet_log();
    product_version_info latest;
    if (!socket::read_latest_version_answer(fuzz::as_text(data, size), latest)) {
        fuzz::require(latest == product_version_info(), "a refused answer that changed the record");
        return 0;
    }
    product_version_info again;
    fuzz::require(socket::read_latest_version_answer(latest.to_json_string(), again),
                  "a version record whose JSON form does not read");
    fuzz::require(again == latest && !(again < latest) && !(latest < again),
                  "a version record that does not read back as written");
    return 0;
}
