#pragma once
// A record with one field of every kind of the tagged text form and a nested record of its own
// type, read by one reader per level as the system's records nest: the reader's tests and its
// fuzz target share it.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kelm/xml_tag_reader.h"
#include "kelm/xml_writer.h"

namespace kelm::test {

struct sample {
    int32_t number = 0;
    uint32_t count = 0;
    int64_t big = 0;
    double ratio = 0.0;
    bool flag = false;
    std::string text;
    std::vector<int32_t> list;
    std::unique_ptr<sample> nested;
};

inline bool operator==(const sample& a, const sample& b) {
    const bool nested_equal = (!a.nested && !b.nested) || (a.nested && b.nested && *a.nested == *b.nested);
    return a.number == b.number && a.count == b.count && a.big == b.big && a.ratio == b.ratio &&
           a.flag == b.flag && a.text == b.text && a.list == b.list && nested_equal;
}

inline std::ostream& write_sample(std::ostream& stream, const sample& record) {
    stream << "<sample>\n";
    write_xml_tag(stream, "number", record.number);
    write_xml_tag(stream, "count", record.count);
    write_xml_tag(stream, "big", record.big);
    write_xml_tag(stream, "ratio", record.ratio);
    write_xml_tag(stream, "flag", record.flag);
    write_xml_tag(stream, "text", record.text);
    write_xml_tag(stream, "list", record.list);
    if (record.nested)
        write_xml_tag(stream, "nested", [&](std::ostream& inner) { write_sample(inner, *record.nested); });
    return stream << "</sample>\n";
}

inline bool read_sample(std::istream& stream, sample& record) {
    xml_tag_reader reader(stream);
    return reader.read_element("sample", [&](xml_tag_reader& r) {
        r.bind("number", record.number);
        r.bind("count", record.count);
        r.bind("big", record.big);
        r.bind("ratio", record.ratio);
        r.bind("flag", record.flag);
        r.bind("text", record.text);
        r.bind("list", record.list);
        r.bind("nested", [&] {
            record.nested = std::make_unique<sample>();
            read_sample(stream, *record.nested);
        });
    });
}

}  // namespace kelm::test
