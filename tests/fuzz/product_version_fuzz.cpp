// Product version names over arbitrary text: installer, executable and base names as the update
// server, the registry and the operator give them, and the JSON form of a record. A name that
// parses gives names that parse again; a record's JSON is valid and reads back as itself.

#include <cstdint>
#include <string>

#include "kelm/platform/json.h"
#include "kelm/product_version_info.h"
#include "kelm/socket/installer_names.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm;

// File names and JSON records are short.
constexpr size_t max_text = 1 << 14;

product_version_info through_json(const product_version_info& record) {
    nlohmann::json value;
    record.to_json(value);
    product_version_info read;
    read.from_json(nlohmann::json::parse(value.dump()));
    return read;
}

void require_parses(const std::string& name) {
    product_version_info again;
    fuzz::require(again.parse_file_name(name), "a record's own name that does not follow the naming rule");
}

void require_names_parse(const product_version_info& record) {
    require_parses(record.get_installer_name());
    // The base name drops the first "_installer", which may be the product name's own; what is
    // left then names another product and may hold other numbers.
    if (record.get_product_name().find("_installer") != std::string::npos) return;
    require_parses(record.get_base_name());
    require_parses(record.get_executable_path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_text) return 0;
    fuzz::quiet_log();
    const std::string text = fuzz::as_text(data, size);

    socket::get_installer_version_name(text);
    socket::get_installer_product_name(text);

    product_version_info record;
    // Names are file names: a folder separator in a record's texts cuts its base name short.
    if (record.parse_file_name(text) && text.find_first_of("/\\") == std::string::npos) require_names_parse(record);

    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_discarded()) record.from_json(document);
    // The JSON form replaces what UTF-8 cannot carry; from then on a record travels unchanged.
    const product_version_info once = through_json(record);
    fuzz::require(through_json(once) == once, "a record whose JSON does not read back as itself");
    return 0;
}
