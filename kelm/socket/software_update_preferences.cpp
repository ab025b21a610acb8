#include "kelm/socket/software_update_preferences.h"

#include <cmath>
#include <sstream>

#include "kelm/log.h"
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

constexpr int64_t ms_per_day = 86400000;

// Whole milliseconds between two local times: their day numbers differ by fractions that a double
// holds only approximately, which must not turn exactly N days into "more than N days".
int64_t elapsed_ms(const timing::date_time& from, const timing::date_time& to) {
    return std::llround((to.get_day_number() - from.get_day_number()) * static_cast<double>(ms_per_day));
}

// A frequency of 0 would make every timer step a forced check, and a negative number of days has
// always passed: the server would be asked every 10 s.
void keep_offered_frequency(std::string_view record, software_update_preferences& prefs) {
    if (prefs.frequency > 0 || prefs.frequency == -1) return;
    const software_update_preferences defaults;
    log_warning << record << " : the update check frequency " << prefs.frequency
                << " is not one the settings offer; the default " << defaults.frequency << " is used";
    prefs.frequency = defaults.frequency;
}

}  // namespace

bool software_update_preferences::is_check_due(check_frequency_t check_frequency) const {
    static std::atomic<bool> startup_checked{false};
    return is_check_due(check_frequency, startup_checked);
}

bool software_update_preferences::is_check_due(check_frequency_t check_frequency,
                                               std::atomic<bool>& startup_checked) const {
    if (check_frequency == 0) return true;
    if (!enabled) return false;
    if (startup_checked.exchange(true) && check_frequency == -1) return false;
    if (check_frequency == -1) return true;
    return elapsed_ms(last_check, timing::date_time::now()) > int64_t{check_frequency} * ms_per_day;
}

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
    const bool read = prefs_reader.read_element("software_update_preferences", [record, &prefs](xml_tag_reader& r) {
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
    if (read) keep_offered_frequency(record, prefs);
    return read;
}

}  // namespace kelm::socket
