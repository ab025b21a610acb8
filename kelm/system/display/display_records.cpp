/*
 * Writes the display records as XML and reads them back, and tells whether a Mosaic layout uses
 * more than one GPU. Each record type has a writer and a reader that use the same tag names, so a
 * name changed on one side has to be changed on the other. An EDID travels as text with its bytes
 * separated by blanks, through a shared helper on each side. Identification entries are nested:
 * each one is a record of its own inside a repeated "displays" element.
 */
#include "kelm/system/display/display_records.h"

#include <set>
#include <string>

#include "kelm/system/display/edid_file.h"
#include "kelm/xml_tag_reader.h"
#include "kelm/xml_writer.h"

namespace kelm::system {

namespace {

// The separator has to be the one that read_record_with_edid passes to parse_edid_text, or the
// text can't be split into bytes again.
void write_edid(std::ostream& stream, const edid_info& edid) {
    std::string text;
    edid.to_text(text, ' ');
    write_xml_tag(stream, "edid", std::string_view(text));
}

// The edid element is read as text and turned into bytes once the record has been read, found or not.
template <typename binder>
void read_record_with_edid(std::istream& stream, const std::string& tag, edid_info& edid, binder&& bind_fields) {
    // The text needs a place outside the reader, because the reader only fills bound variables and
    // the conversion comes afterwards.
    std::string edid_text;
    {
        // The block ends the reader's life before the text is parsed, so nothing bound to
        // edid_text is left when it is used.
        xml_tag_reader reader(stream);
        reader.read_element(tag, [&](xml_tag_reader& r) {
            // The caller binds the fields of its own record type here, and the edid tag that these
            // records share is added after them.
            bind_fields(r);
            r.bind("edid", edid_text);
        });
    }
    // Without an edid element the text is still empty here and is passed on as such.
    parse_edid_text(edid, edid_text, ' ');
}

}  // namespace

bool basic_mosaic_data::spans_multiple_gpus(const std::vector<basic_display_data>& displays) const {
    // A set flag settles the question without looking at the displays, so it also holds when the
    // list is empty or out of date.
    if (uses_multiple_gpus) return true;
    std::set<uint32_t> gpus;
    // Indices past the displays are ignored. With GPUs 0, 0 and 1 for the order {0, 1, 2}, the set
    // ends as {0, 1} and the result is true; an empty order gives false.
    for (const uint32_t index : display_order)
        if (index < displays.size()) gpus.insert(displays[index].gpu_idx);
    return gpus.size() > 1;
}

std::ostream& write_basic_display_data(const basic_display_data& record, std::ostream& stream) {
    // The lambda leaves its stream parameter unnamed and writes to the captured stream.
    return write_xml_record(stream, "basic_display_data", [&](std::ostream&) {
        write_xml_tag(stream, "display_idx", record.display_idx);
        write_xml_tag(stream, "monitor_idx", record.monitor_idx);
        write_xml_tag(stream, "gpu_idx", record.gpu_idx);
        write_xml_tag(stream, "gpu_out_idx", record.gpu_out_idx);
        write_xml_tag(stream, "x", record.x);
        write_xml_tag(stream, "y", record.y);
        write_xml_tag(stream, "w", record.w);
        write_xml_tag(stream, "h", record.h);
        write_edid(stream, record.edid);
    });
}

std::ostream& write_basic_edid_data(const basic_edid_data& record, std::ostream& stream) {
    return write_xml_record(stream, "basic_edid_data", [&](std::ostream&) {
        write_edid(stream, record.edid);
        // The whole member goes out in one call under one tag name, unlike the "displays" of the
        // identification record, which is written entry by entry.
        write_xml_tag(stream, "displays", record.displays);
    });
}

std::ostream& write_basic_mosaic_data(const basic_mosaic_data& record, std::ostream& stream) {
    return write_xml_record(stream, "basic_mosaic_data", [&](std::ostream&) {
        write_xml_tag(stream, "topo_cols", record.topo_cols);
        write_xml_tag(stream, "topo_rows", record.topo_rows);
        write_xml_tag(stream, "display_w", record.display_w);
        write_xml_tag(stream, "display_h", record.display_h);
        write_xml_tag(stream, "refresh_rate_mHz", record.refresh_rate_mHz);
        // The order of this list carries the layout: make_displays_ident_data takes position k as
        // row k / topo_cols and column k % topo_cols.
        write_xml_tag(stream, "display_order", record.display_order);
        write_xml_tag(stream, "enabled", record.enabled);
        write_xml_tag(stream, "uses_multiple_gpus", record.uses_multiple_gpus);
    });
}

std::ostream& write_basic_displays_ident_data(const basic_displays_ident_data& record, std::ostream& stream) {
    return write_xml_record(stream, "basic_displays_ident_data", [&](std::ostream&) {
        write_xml_tag(stream, "max_displays", record.max_displays);
        // One "displays" element is written per entry, in list order. With no entries the record
        // holds max_displays alone.
        for (const basic_display_ident_data& entry : record.displays) {
            write_xml_tag(stream, "displays", [&entry](std::ostream& nested) {
                // The inner record is needed because the reader looks for a
                // "basic_display_ident_data" element within each "displays" element.
                write_xml_record(nested, "basic_display_ident_data", [&](std::ostream&) {
                    write_xml_tag(nested, "display_idx", entry.display_idx);
                    write_xml_tag(nested, "desktop_x", entry.desktop_x);
                    write_xml_tag(nested, "desktop_y", entry.desktop_y);
                    write_xml_tag(nested, "mosaic_x", entry.mosaic_x);
                    write_xml_tag(nested, "mosaic_y", entry.mosaic_y);
                });
            });
        }
    });
}

void read_basic_display_data(basic_display_data& record, std::istream& stream) {
    // The EDID is handed over separately from the other fields, since it is converted after the
    // reader has finished.
    read_record_with_edid(stream, "basic_display_data", record.edid, [&record](xml_tag_reader& reader) {
        reader.bind("display_idx", record.display_idx);
        reader.bind("monitor_idx", record.monitor_idx);
        reader.bind("gpu_idx", record.gpu_idx);
        reader.bind("gpu_out_idx", record.gpu_out_idx);
        reader.bind("x", record.x);
        reader.bind("y", record.y);
        reader.bind("w", record.w);
        reader.bind("h", record.h);
    });
}

void read_basic_edid_data(basic_edid_data& record, std::istream& stream) {
    // Only displays is bound here; the helper takes care of the edid tag.
    read_record_with_edid(stream, "basic_edid_data", record.edid,
                          [&record](xml_tag_reader& reader) { reader.bind("displays", record.displays); });
}

void read_basic_mosaic_data(basic_mosaic_data& record, std::istream& stream) {
    xml_tag_reader reader(stream);
    // The names bound here have to match those in write_basic_mosaic_data letter for letter,
    // including the capital H in refresh_rate_mHz.
    reader.read_element("basic_mosaic_data", [&record](xml_tag_reader& r) {
        r.bind("topo_cols", record.topo_cols);
        r.bind("topo_rows", record.topo_rows);
        r.bind("display_w", record.display_w);
        r.bind("display_h", record.display_h);
        r.bind("refresh_rate_mHz", record.refresh_rate_mHz);
        r.bind("display_order", record.display_order);
        r.bind("enabled", record.enabled);
        r.bind("uses_multiple_gpus", record.uses_multiple_gpus);
    });
}

void read_basic_displays_ident_data(basic_displays_ident_data& record, std::istream& stream) {
    xml_tag_reader reader(stream);
    reader.read_element("basic_displays_ident_data", [&record](xml_tag_reader& r) {
        r.bind("max_displays", record.max_displays);
        // Each entry is appended, also when its element is missing (it then stays zero).
        r.bind("displays", [&record, &r] {
            // A new entry for each element keeps the values of the one before from showing up in
            // an incomplete one.
            basic_display_ident_data entry;
            {
                // The nested reader continues on the outer reader's stream, so it takes up the
                // input where the outer one stands. Its block closes it before the entry is stored
                // and the outer reader goes on.
                xml_tag_reader entry_reader(r.stream());
                entry_reader.read_element("basic_display_ident_data", [&entry](xml_tag_reader& er) {
                    er.bind("display_idx", entry.display_idx);
                    er.bind("desktop_x", entry.desktop_x);
                    er.bind("desktop_y", entry.desktop_y);
                    er.bind("mosaic_x", entry.mosaic_x);
                    er.bind("mosaic_y", entry.mosaic_y);
                });
            }
            // Entries are added to what the record already holds, so reading into a used record
            // makes its list longer instead of replacing it.
            record.displays.push_back(entry);
        });
    });
}

}  // namespace kelm::system
