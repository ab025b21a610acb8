/*
 * Writes a system_info record as an XML element and reads it back. Writing goes through the record
 * in a fixed order and leaves out some empty parts; reading binds tags to fields of the record, so
 * a field whose element is absent keeps the value it had. Nested displays, mosaics and upgrade
 * steps are built in locals and stored only once their inner element is found. The upgrade path
 * functions take the stream, or the containing record's name for reports, from the caller, so they
 * do not depend on system_info.
 */
#include "kelm/socket/system_info.h"

#include <utility>

#include "kelm/socket/record_field_readers.h"
#include "kelm/xml_writer.h"

namespace kelm::socket {
namespace {

constexpr const char* record_name = "system_info";

void write_version(std::ostream& stream, std::string_view tag, const product_version_info& version) {
    // The temporary string lives until the end of the full expression, so the view of it stays
    // valid during the call.
    write_xml_tag(stream, tag, std::string_view(version.to_json_string()));
}

// Older peers name the target by its file name; it counts only while no target_pvi has a version.
void bind_legacy_target(xml_tag_reader& reader, const std::string& tag, const char* suffix,
                        product_version_info& target) {
    // tag is copied into the callback, which runs after this function has returned and the
    // caller's temporary string is gone; reader and target are held by reference and must outlive
    // the read.
    reader.bind(tag, [&reader, tag, suffix, &target] {
        std::string text;
        if (!read_field_text(reader, text)) {
            report_damaged_element(record_name, tag);
            return;
        }
        // Parsed into a local, so an unusable name leaves target alone. Of two old elements the
        // first that yields a version wins, and a version already read from target_pvi stays.
        product_version_info parsed;
        if (parsed.parse_file_name(text + suffix) && parsed.has_version() && !target.has_version())
            target = parsed;
    });
}

// A nested record element inside a field element; anything else there is damage.
template <typename record_type, typename reader_function>
bool read_nested_record(xml_tag_reader& reader, std::string_view tag, record_type& record, reader_function read) {
    // Looks at the next tag before committing to it. If it is another one, the content goes to
    // reader.parse() and the false result makes the caller report damage.
    if (!is_next_tag(reader.stream(), tag)) {
        reader.parse();
        return false;
    }
    read(record, reader.stream());
    return true;
}

// Each displays element appends one entry, so reading into a record that already has displays
// extends the list, while current_mosaic is replaced.
void bind_display_fields(xml_tag_reader& reader, system_info& record) {
    reader.bind("displays", [&reader, &record] {
        system::basic_display_data display;
        if (read_nested_record(reader, "basic_display_data", display, system::read_basic_display_data))
            record.displays.push_back(std::move(display));
        else
            report_damaged_element(record_name, "displays");
    });
    reader.bind("current_mosaic", [&reader, &record] {
        system::basic_mosaic_data mosaic;
        if (read_nested_record(reader, "basic_mosaic_data", mosaic, system::read_basic_mosaic_data))
            record.current_mosaic = std::move(mosaic);
        else
            report_damaged_element(record_name, "current_mosaic");
    });
}

void bind_system_info_fields(xml_tag_reader& reader, system_info& record) {
    // The list takes its element type from the first pair, the only one that spells it out; bare
    // braces alone could not be deduced.
    for (auto [tag, field] : {std::pair<const char*, std::string*>{"name", &record.name},
                              {"ip", &record.ip},
                              {"exe", &record.exe},
                              {"project", &record.project},
                              {"target_workspace", &record.target_workspace},
                              {"target_args", &record.target_args}})
        bind_text(reader, record_name, tag, *field);
    bind_version(reader, record_name, "target_pvi", record.target_pvi);
    bind_legacy_target(reader, "target_name", "", record.target_pvi);
    // This element's text lacks the file extension, so X is parsed as X.exe, while target_name is
    // parsed as it stands.
    bind_legacy_target(reader, "target_version", ".exe", record.target_pvi);
    for (auto [tag, field] : {std::pair<const char*, bool*>{"target_valid", &record.target_valid},
                              {"target_runs_latest_installed", &record.target_runs_latest_installed},
                              {"auto_run", &record.auto_run},
                              {"auto_run_target", &record.auto_run_target},
                              {"is_edid_mosaic_control_allowed", &record.is_edid_mosaic_control_allowed}})
        bind_flag(reader, record_name, tag, *field);
    bind_number(reader, record_name, "auto_run_target_timeout", record.auto_run_target_timeout);
    bind_number(reader, record_name, "quit_target_timeout", record.quit_target_timeout);
    reader.bind("upgrade_path", [&reader, &record] { read_upgrade_path_entry(reader, record_name, record.upgrade_path); });
    bind_display_fields(reader, record);
    reader.on_unknown([](const std::string& tag) { report_unknown_element(record_name, tag); });
}

}  // namespace

// Uses the same comparison as find_upgrade_target; the two have to change together, or a caller
// told true could get its own version back.
bool system_info::has_upgrade_target(const product_version_info& version) const {
    for (const auto& [from, to] : upgrade_path)
        if (to.is_newer_than(version)) return true;
    return false;
}

// Stops at the first entry, in the container's order, whose target is newer, not at the newest:
// for version 3 and targets 2, 4, 5 in that order it gives 4. With none newer, or an empty path,
// version itself comes back.
product_version_info system_info::find_upgrade_target(const product_version_info& version) const {
    for (const auto& [from, to] : upgrade_path)
        if (to.is_newer_than(version)) return to;
    return version;
}

std::ostream& write_system_info(std::ostream& stream, const system_info& record) {
    return write_xml_record(stream, record_name, [&record](std::ostream& out) {
        write_xml_tag(out, "name", std::string_view(record.name));
        write_xml_tag(out, "ip", std::string_view(record.ip));
        if (!record.exe.empty()) write_xml_tag(out, "exe", std::string_view(record.exe));
        if (!record.project.empty()) write_xml_tag(out, "project", std::string_view(record.project));
        // The workspace and both target flags are written only beside a target that has a version;
        // set without one, they do not reach the reader.
        if (record.target_pvi.has_version()) {
            write_version(out, "target_pvi", record.target_pvi);
            write_xml_tag(out, "target_workspace", std::string_view(record.target_workspace));
            write_xml_tag(out, "target_valid", record.target_valid);
            write_xml_tag(out, "target_runs_latest_installed", record.target_runs_latest_installed);
        }
        if (!record.target_args.empty()) write_xml_tag(out, "target_args", std::string_view(record.target_args));
        write_xml_tag(out, "auto_run", record.auto_run);
        write_xml_tag(out, "auto_run_target", record.auto_run_target);
        write_xml_tag(out, "auto_run_target_timeout", record.auto_run_target_timeout);
        write_xml_tag(out, "quit_target_timeout", record.quit_target_timeout);
        write_upgrade_path(out, record.upgrade_path);
        // One element per display with no count around them, matching the reader, which collects
        // them one at a time.
        for (const system::basic_display_data& display : record.displays)
            write_xml_tag(out, "displays", [&display](std::ostream& nested) {
                system::write_basic_display_data(display, nested);
            });
        write_xml_tag(out, "current_mosaic", [&record](std::ostream& nested) {
            system::write_basic_mosaic_data(record.current_mosaic, nested);
        });
        write_xml_tag(out, "is_edid_mosaic_control_allowed", record.is_edid_mosaic_control_allowed);
    });
}

bool read_system_info_element(std::istream& stream, system_info& record) {
    xml_tag_reader reader(stream);
    return reader.read_element(record_name, [&record](xml_tag_reader& r) { bind_system_info_fields(r, record); });
}

// Each step becomes two nested upgrade_path elements, the outer one the field and the inner one
// the record holding from and to. read_upgrade_path_entry relies on this nesting. An empty path
// writes nothing.
std::ostream& write_upgrade_path(std::ostream& stream, const upgrade_path_map& path) {
    // A named pair, not a structured binding: clang before 16 cannot capture bindings.
    for (const auto& step : path)
        write_xml_tag(stream, "upgrade_path", [&step](std::ostream& out) {
            write_xml_record(out, "upgrade_path", [&step](std::ostream& entry) {
                write_version(entry, "from", step.first);
                write_version(entry, "to", step.second);
            });
        });
    return stream;
}

void read_upgrade_path_entry(xml_tag_reader& reader, const char* record, upgrade_path_map& path) {
    product_version_info from;
    product_version_info to;
    // A second reader on the same stream keeps the from and to bindings apart from those of the
    // containing record.
    xml_tag_reader entry_reader(reader.stream());
    const bool found = entry_reader.read_element("upgrade_path", [record, &from, &to](xml_tag_reader& r) {
        bind_version(r, record, "from", from);
        bind_version(r, record, "to", to);
    });
    // Without the inner record, the content is handed to the outer reader before the report, and
    // path stays unchanged.
    if (!found) {
        reader.parse();
        report_damaged_element(record, "upgrade_path");
        return;
    }
    path.emplace(from, to);
}

}  // namespace kelm::socket
