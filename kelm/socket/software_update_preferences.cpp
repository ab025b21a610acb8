#include "kelm/socket/software_update_preferences.h"

#include <sstream>

#include "kelm/socket/record_field_readers.h"
#include "kelm/xml_writer.h"

namespace kelm::socket {
namespace {

// The eight numbers of the date's text form and nothing after them.
bool parse_date_time(const std::string& text, timing::date_time& value) {
    std::istringstream in(text);
    timing::date_time parsed;
    if (!(in >> parsed)) return false;
    in >> std::ws;
    if (!in.eof()) return false;
    value = parsed;
    return true;
}

}  // namespace

std::ostream& write_software_update_preferences(std::ostream& stream, const software_update_preferences& prefs) {
    return write_xml_record(stream, "software_update_preferences", [&prefs](std::ostream& out) {
        write_xml_tag(out, "p0", prefs.frequency);
        write_xml_tag(out, "p1", prefs.update_action);
        write_xml_tag(out, "p2", prefs.enabled);
        write_xml_tag(out, "p4", prefs.second_flag);
        std::ostringstream date;
        date << prefs.last_check;
        write_xml_tag(out, "p5", std::string_view(date.str()));
    });
}

bool read_software_update_preferences(std::istream& stream, const char* record, software_update_preferences& prefs) {
    xml_tag_reader prefs_reader(stream);
    return prefs_reader.read_element("software_update_preferences", [record, &prefs](xml_tag_reader& r) {
        bind_number(r, record, "p0", prefs.frequency);
        bind_number(r, record, "p1", prefs.update_action);
        bind_flag(r, record, "p2", prefs.enabled);
        bind_flag(r, record, "p4", prefs.second_flag);
        r.bind("p5", [&r, record, &prefs] {
            std::string text;
            if (!read_field_text(r, text) || !parse_date_time(text, prefs.last_check))
                report_damaged_element(record, "p5");
        });
    });
}

}  // namespace kelm::socket
