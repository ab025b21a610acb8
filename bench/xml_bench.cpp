// Writing and reading a 64 KB record in the tagged text form, beside pugixml on the same content
// in the same run: pugixml builds and saves a document, and parses the text into one whose values
// are then taken into the same record.

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "kelm/xml_stream.h"

namespace {

// Builds one record of many small entries and times four jobs on it: writing and parsing, each
// with the tagged stream functions and with pugixml. The record is made once and shared, and both
// parsers read the text that the tagged writer produced, so their byte rates compare directly. The
// writers each count the bytes of their own output. Both readers append to the record they are
// given, and the benchmarks compare the entry count afterwards.
struct entry {
    int32_t id = 0;
    double value = 0.0;
    bool enabled = false;
    std::string name;
    std::string note;
};

struct record {
    std::vector<entry> entries;
};

// Adds entries until an estimated size, 110 plus the two string lengths for each, reaches
// text_bytes; the real text may differ from it. Entry 0 counts 110 + 9 + 27 = 146, and 65536 bytes
// give 439 entries. Zero gives an empty record.
record make_record(size_t text_bytes) {
    record made;
    size_t written = 0;
    for (int32_t i = 0; written < text_bytes; ++i) {
        // The note carries angle brackets, an ampersand and a line break, so the writers have to
        // escape and the readers to undo it.
        entry next{i, i * 0.25, i % 3 == 0, "display_" + std::to_string(i),
                   "note <" + std::to_string(i) + "> & more\nsecond line"};
        written += 110 + next.name.size() + next.note.size();
        // Moved only after its string lengths were added above, since the move may leave them
        // empty.
        made.entries.push_back(std::move(next));
    }
    return made;
}

void write_kestrix(std::ostream& stream, const record& source) {
    stream << "<bench_record>\n";
    for (const entry& e : source.entries) {
        kelm::write_xml_tag(stream, "entry", [&](std::ostream& out) {
            kelm::write_xml_tag(out, "id", e.id);
            kelm::write_xml_tag(out, "value", e.value);
            kelm::write_xml_tag(out, "enabled", e.enabled);
            kelm::write_xml_tag(out, "name", e.name);
            kelm::write_xml_tag(out, "note", e.note);
        });
    }
    stream << "</bench_record>\n";
}

// The outer handler runs for the entry elements and appends one before binding its fields. The
// reference stays good only until the next append, so the fields must be read within the same
// call.
bool read_kestrix(std::istream& stream, record& target) {
    kelm::xml_tag_reader reader(stream);
    return reader.read_element("bench_record", [&](kelm::xml_tag_reader& r) {
        r.bind("entry", [&] {
            entry& e = target.entries.emplace_back();
            r.bind("id", e.id);
            r.bind("value", e.value);
            r.bind("enabled", e.enabled);
            r.bind("name", e.name);
            r.bind("note", e.note);
        });
    });
}

std::string write_pugixml(const record& source) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("bench_record");
    for (const entry& e : source.entries) {
        pugi::xml_node node = root.append_child("entry");
        node.append_child("id").text().set(e.id);
        node.append_child("value").text().set(e.value);
        // Written as a number because read_pugixml takes this field as an integer above zero.
        node.append_child("enabled").text().set(e.enabled ? 1 : 0);
        node.append_child("name").text().set(e.name.c_str());
        node.append_child("note").text().set(e.note.c_str());
    }
    std::ostringstream stream;
    document.save(stream, "", pugi::format_raw);
    return stream.str();
}

// Returns false only when the text does not parse. A missing root just yields no entries, which
// the caller's count check catches.
bool read_pugixml(const std::string& text, record& target) {
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size())) return false;
    for (pugi::xml_node node : document.child("bench_record").children("entry")) {
        entry& e = target.entries.emplace_back();
        e.id = node.child("id").text().as_int();
        e.value = node.child("value").text().as_double();
        e.enabled = node.child("enabled").text().as_int() > 0;
        // Copied into the entry's own string, as the document holding the characters ends with
        // this function.
        e.name = node.child("name").text().as_string();
        e.note = node.child("note").text().as_string();
    }
    return true;
}

const record& bench_record() {
    static const record made = make_record(64 * 1024);
    return made;
}

std::string kestrix_text() {
    std::ostringstream stream;
    write_kestrix(stream, bench_record());
    return stream.str();
}

void check(bool ok, benchmark::State& state, const char* what) {
    if (!ok) state.SkipWithError(what);
}

void bm_write_kestrix(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream stream;
        write_kestrix(stream, bench_record());
        // Taking the string copies the text inside the timed loop, as write_pugixml also does.
        bytes = stream.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void bm_write_pugixml(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = write_pugixml(bench_record()).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void bm_parse_kestrix(benchmark::State& state) {
    const std::string text = kestrix_text();
    for (auto _ : state) {
        std::istringstream stream(text);
        // New in each pass, because entries left from an earlier one would break the count.
        record read;
        check(read_kestrix(stream, read) && read.entries.size() == bench_record().entries.size(), state,
              "record not read back");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The same text: the tagged form is well-formed XML.
void bm_parse_pugixml(benchmark::State& state) {
    const std::string text = kestrix_text();
    for (auto _ : state) {
        record read;
        check(read_pugixml(text, read) && read.entries.size() == bench_record().entries.size(), state,
              "record not read back");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(bm_write_kestrix);
BENCHMARK(bm_write_pugixml);
BENCHMARK(bm_parse_kestrix);
BENCHMARK(bm_parse_pugixml);

}  // namespace

BENCHMARK_MAIN();
