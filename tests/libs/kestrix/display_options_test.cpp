// The display options, walked in this process on copies of the sample machines.

#include "libs/kestrix/display_options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/display/edid_info.h"
#include "kelm/system/display/vic_timing.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_paths.h"

namespace kestrix {
namespace {

using json = nlohmann::json;
using strings = std::vector<std::string>;
namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return kelm::test::fixtures_dir() + "/" + name; }

// The outcome of one run_commands call, with its log texts sorted by level. logged() compares
// whole texts and looks only at infos and errors, so a test about warnings has to read that list
// itself.
struct walk {
    int32_t result = -1;
    strings infos;
    strings warnings;
    strings errors;
    bool logged(const std::string& text) const {
        return std::find(infos.begin(), infos.end(), text) != infos.end() ||
               std::find(errors.begin(), errors.end(), text) != errors.end();
    }
};

class display_options_test : public testing::Test {
public:
    // The destructor body runs before the members are destroyed, so the process has left folder_
    // by the time the temporary folder goes away.
    ~display_options_test() override { fs::current_path(start_folder_); }

protected:
    walk run(const strings& options) {
        // Each run gets its own capture. That is why tests can rely on positions such as infos[1]
        // or infos.back() after several runs.
        kelm::test::log_capture log;
        walk w;
        w.result = run_commands(options);
        w.infos = log.texts(kelm::log_level_info);
        w.warnings = log.texts(kelm::log_level_warning);
        w.errors = log.texts(kelm::log_level_error);
        return w;
    }
    std::string file(const std::string& name) const { return folder_.file(name); }
    // Options that write relative names write into the test's folder.
    void work_in_folder() { fs::current_path(folder_.path()); }

    kelm::test::stderr_capture quiet_;
    kelm::test::temp_dir folder_;
    // Read while the fixture is built, before a test body can call work_in_folder().
    const fs::path start_folder_ = fs::current_path();

};

TEST_F(display_options_test, print_displays_and_their_edids_give_the_golden_reports) {
    for (const char* sample : {"none", "one_gpu_two_displays", "two_gpus_eight_displays"}) {
        SCOPED_TRACE(sample);
        kelm::test::machine_fixture machine(sample);
        const walk displays = run({"-print-displays"});
        EXPECT_EQ(displays.result, 0);  // a failed enumeration does not fail the walk
        // The first text is the option itself, logged as it is reached; the second is the whole
        // report. The assertion protects the index used next.
        ASSERT_EQ(displays.infos.size(), 2u);
        EXPECT_EQ(displays.infos[1], "\n" + kelm::test::read_file(fixture("displays/") + sample + ".print-displays.txt"));

        const walk edids = run({"-print-displays-edid"});
        std::string joined;
        // The EDID reports may come as several log texts, so they are joined before the
        // comparison. Index 0 is skipped because it holds the option's own name.
        for (size_t i = 1; i < edids.infos.size(); ++i) joined += edids.infos[i];
        EXPECT_EQ(joined, kelm::test::read_file(fixture("displays/") + sample + ".print-displays-edid.txt"));
    }
}

TEST_F(display_options_test, read_edid_prints_the_golden_report) {
    for (const char* name : {"analog-vga", "dell-p2415q-dp", "dell-up2715k-dp2-tile0"}) {
        const std::string path = fixture("edid/") + name + ".bin";
        const walk w = run({"-re", path, "-pe"});
        EXPECT_EQ(w.result, 0);
        // Comparing the full list fixes the order as well: option, loading, loaded, next option,
        // report. The report text starts with a newline, which the golden file does not contain.
        EXPECT_EQ(w.infos, (strings{"-re", "Loading EDID file: " + path, "EDID successfully loaded: " + path, "-pe",
                                    "\n" + kelm::test::read_file(fixture("edid/") + name + ".report.txt")}));
    }
}

TEST_F(display_options_test, read_edid_failures_stop_the_walk) {
    struct read_case {
        strings options;
        strings errors;
    };
    const std::string truncated = fixture("edid/dell-p2415q-dp-truncated.bin");
    // The cases are a missing argument, an empty one, a file that is too short, and a byte list of
    // three bytes where an EDID block has 128. In the cases with "-fix" behind the failure, its
    // absence from the log shows that the walk ended before it.
    const read_case cases[] = {
        {{"-re"}, {"Missing source path argument", "Aborting."}},
        {{"-re", "", "-fix"}, {"Received unexpected empty EDID path", "Aborting."}},
        {{"-re", truncated, "-fix"}, {"Failed to load EDID file: " + truncated, "Aborting."}},
        {{"-re", "@00,ff,ff", "-fix"}, {"Failed to load EDID from bytes", "Aborting."}},
    };
    for (const read_case& c : cases) {
        const walk w = run(c.options);
        EXPECT_EQ(w.result, 1);
        EXPECT_EQ(w.errors, c.errors);
        EXPECT_FALSE(w.logged("-fix"));
    }
}

TEST_F(display_options_test, an_edid_from_bytes_is_saved_in_both_forms) {
    const std::string raw = kelm::test::read_file(fixture("edid/analog-vga.bin"));
    // Writes the EDID as a list such as "@00,FF,FF". The cast to uint8_t matters where char is
    // signed: byte 0xFF would otherwise be widened to a negative int and print as FFFFFFFF.
    // pop_back() removes the comma after the last byte.
    std::string list = "@";
    for (const char byte : raw) list += kelm::string_format("%02X,", static_cast<uint8_t>(byte));
    list.pop_back();
    // Saves the same EDID twice in one walk. The ending of the name selects the form: ".bin" gets
    // the raw bytes, ".txt" gets hex pairs in lower case with spaces, although the input list was
    // in upper case.
    const walk w = run({"-re", list, "-se", file("e.bin"), "-se", file("e.txt")});
    EXPECT_EQ(w.result, 0);
    EXPECT_TRUE(w.logged("EDID successfully loaded 128 bytes"));
    EXPECT_TRUE(w.logged("EDID sucessfully saved to file: " + file("e.bin")));
    EXPECT_EQ(kelm::test::read_file(file("e.bin")), raw);
    EXPECT_TRUE(kelm::test::read_file(file("e.txt")).starts_with("00 ff ff ff ff ff ff 00 04 69 f2 24"));

    // A required argument is taken whatever it holds; an empty EDID cannot be saved.
    work_in_folder();
    // The EDID loaded by the walk above is gone, since every run_commands call here starts without
    // an active one. "-pe" becomes the file name and therefore is not logged as an option. The
    // single error without "Aborting." shows that a failed save sets the result to 1 but does not
    // end the walk.
    const walk empty = run({"-se", "-pe"});
    EXPECT_EQ(empty.result, 1);
    EXPECT_EQ(empty.errors, strings{"Failed to save EDID file: -pe"});
    EXPECT_FALSE(empty.logged("-pe"));
}

TEST_F(display_options_test, limit_vic_keeps_exactly_the_named_formats) {
    const std::string out = file("out.bin");
    const std::string source = fixture("edid/lg-oled-c9-hdmi.bin");
    kelm::system::edid_info original;
    ASSERT_TRUE(original.load_file(source));
    // The source must offer more than two formats, or keeping two of them would prove nothing.
    ASSERT_GT(original.get_vics().size(), 2u);
    // "fhd@30" is 1920x1080 at 30 Hz, which is VIC 34. "UHD" has no rate and resolves to 3840x2160
    // at 60 Hz, VIC 97; names are accepted in either case. "-fix" has to follow the limit, because
    // removing formats changes the bytes that the checksums cover.
    const walk w = run({"-re", source, "-limit-vic", "fhd@30,UHD", "-fix", "-se", out});
    EXPECT_EQ(w.result, 0);
    EXPECT_TRUE(w.logged("2 VICs:"));
    EXPECT_TRUE(w.logged(kelm::system::vic_timing_to_text(kelm::system::get_vic_timing(34))));
    EXPECT_TRUE(w.logged(kelm::system::vic_timing_to_text(kelm::system::get_vic_timing(97))));
    EXPECT_TRUE(w.logged("EDID checksums successfully recalculated"));

    kelm::system::edid_info saved;
    ASSERT_TRUE(saved.load_file(out));
    // Each 128-byte block ends with its own checksum byte. For block 1 that is byte 1 * 128 + 127
    // = 255.
    for (uint32_t block = 0; block < saved.size() / 128; ++block)
        EXPECT_EQ(saved.block_checksum(block), saved.bytes()[block * 128 + 127]) << block;
    std::vector<int> vics;
    for (const auto& timing : saved.get_vics()) vics.push_back(timing.vic);
    std::sort(vics.begin(), vics.end());  // they keep the order of the EDID's own list
    EXPECT_EQ(vics, (std::vector<int>{34, 97}));
}

TEST_F(display_options_test, limit_vic_refuses_what_it_cannot_name) {
    const std::string edid = fixture("edid/dell-p2415q-dp.bin");
    struct limit_case {
        std::string list;
        std::string error;
    };
    // The first two entries cannot be read as a resolution; the last two can, but no VIC has that
    // size and rate. "fhd,4k" shows that one bad entry fails the list even after a good one. In
    // the last case the message gives the size behind the name: "fhd@45" is reported as
    // 1920x1080@45.
    const limit_case cases[] = {
        {"1920x1080", "Unrecognized resolution specification: 1920x1080"},  // a bare size needs a rate
        {"fhd,4k", "Unrecognized resolution specification: 4k"},
        {"800x600@60", "Rejected VIC for resolution 800x600@60"},
        {"fhd@45", "Rejected VIC for resolution 1920x1080@45"},
    };
    for (const limit_case& c : cases) {
        const walk w = run({"-re", edid, "-limit-vic", c.list});
        EXPECT_EQ(w.errors, (strings{c.error, "Aborting."}));
    }
    // The counterpart to the first case above: the same bare size is accepted once it has a rate,
    // and a name such as "hd" needs none.
    const walk accepted = run({"-re", edid, "-limit-vic", "1920x1080@50,hd"});
    EXPECT_EQ(accepted.result, 0);
    EXPECT_TRUE(accepted.logged("EDID successfully modified with limited resolution"));
    EXPECT_EQ(run({"-limit-vic"}).errors, (strings{"Missing resolution information", "Aborting."}));
}

TEST_F(display_options_test, edits_without_an_edid_fail_and_stop) {
    // Every edit needs an active EDID and aborts the walk without one, unlike a failed "-se". The
    // last walk in this test loads one first and shows the same kind of edit succeeding.
    EXPECT_EQ(run({"-qavify", "-h"}).errors, (strings{"Failed to QAVify EDID", "Aborting."}));
    EXPECT_EQ(run({"-fix"}).errors, (strings{"Failed to recalculate EDID checksums", "Aborting."}));
    EXPECT_EQ(run({"-limit-vic", "fhd"}).errors, (strings{"Failed to limit EDID resolutions", "Aborting."}));
    const walk qavified = run({"-re", fixture("edid/analog-vga.bin"), "-qavify", "-fix"});
    EXPECT_EQ(qavified.result, 0);
    EXPECT_TRUE(qavified.logged("EDID successfully QAVified"));
}

TEST_F(display_options_test, use_edid_reads_the_list_as_the_last_enumeration_left_it) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    // "-ue" does not enumerate displays itself. With no "-print-displays" before it the list is
    // empty, so even index 1 of a machine with two displays is refused.
    const walk alone = run({"-ue", "1"});
    EXPECT_EQ(alone.result, 1);
    EXPECT_EQ(alone.errors, (strings{"Invalid display index of 1", "Valid range is [0, 0]", "Aborting."}));

    // The enumeration fills the list, "-ue" makes the EDID of display 1 the active one, and "-se"
    // writes it out. The order of the three options matters, as each uses what the one before it
    // left.
    const walk listed = run({"-print-displays", "-ue", "1", "-se", file("asus.bin")});
    EXPECT_EQ(listed.result, 0);
    EXPECT_TRUE(listed.logged("Using EDID of display 1"));
    EXPECT_EQ(kelm::test::read_file(file("asus.bin")), kelm::test::read_file(fixture("edid/asus-vw246-hdmi.bin")));
    // "-1" starts with a dash like an option but is still taken as the index.
    EXPECT_EQ(run({"-print-displays", "-ue", "-1"}).errors,
              (strings{"Invalid display index of -1", "Valid range is [0, 2]", "Aborting."}));
}

TEST_F(display_options_test, dump_edid_names_files_safely) {
    kelm::test::machine_fixture machine("two_gpus_eight_displays");
    work_in_folder();
    // The given path is ignored for "all".
    const walk all = run({"-dump-edid", "all", "ignored.bin"});
    EXPECT_EQ(all.result, 0);
    EXPECT_FALSE(fs::exists(file("ignored.bin")));
    strings written;  // the log files of this process are there too
    // The exported names start with a two-digit index, and this test keeps the files whose first
    // character is a digit. The cast is needed because std::isdigit is undefined for a negative
    // char.
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        if (std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0])))
            written.push_back(entry.path().filename());
    // A directory iterator returns entries in no fixed order.
    std::sort(written.begin(), written.end());
    // Names that come from a monitor are made fit for a file: "Stage Left 1_2" and ".._Back Wall"
    // hold no path separator, so each file stays in the working folder.
    EXPECT_EQ(written, (strings{"00 - DELL P2415Q.txt", "01 - LG HDR 4K.txt", "02 - Stage Left 1_2.txt",
                                "03 - DELL 3007WFP.txt", "04 - Generic PnP Monitor.txt", "05 - ELO4600.txt",
                                "06 - LG TV.txt", "07 - .._Back Wall.txt"}));
    EXPECT_TRUE(all.logged("EDID successfully saved to file: 02 - Stage Left 1_2.txt"));

    // Index 3 is the display that "all" exported as "03 - DELL 3007WFP.txt", here written as raw
    // bytes to a path that is honoured.
    const walk index = run({"-dump-edid", "3", file("third.bin")});
    EXPECT_EQ(index.result, 0);
    EXPECT_EQ(kelm::test::read_file(file("third.bin")), kelm::test::read_file(fixture("edid/dell-3007wfp-dvi.bin")));

    // A display can also be chosen by its device name. After C++ escaping the option reads
    // \\.\DISPLAY1\Monitor0.
    const walk name = run({"-dump-edid", "\\\\.\\DISPLAY1\\Monitor0", file("by-name.txt")});
    EXPECT_EQ(name.result, 0);
    EXPECT_TRUE(name.logged("Saving EDID: " + file("by-name.txt")));
    EXPECT_TRUE(fs::exists(file("by-name.txt")));

    // A name that matches no display is not a failure: the result is 0 and the option's own name
    // is the only info text.
    const walk no_match = run({"-dump-edid", "\\\\.\\DISPLAY9\\Monitor0"});
    EXPECT_EQ(no_match.result, 0);
    EXPECT_EQ(no_match.infos, strings{"-dump-edid"});

    // The eight displays have the indexes 0 to 7, so 8 is the first one past the end. "-dump-edid"
    // reports this and lets the walk continue to "-h", while "-ue" aborts on a bad index.
    const walk invalid = run({"-dump-edid", "8", "-h"});
    EXPECT_EQ(invalid.result, 1);  // the walk went on
    EXPECT_EQ(invalid.errors, (strings{"Invalid display index of 8", "Valid range is [0, 8]"}));
    EXPECT_TRUE(invalid.logged("-h"));
}

TEST_F(display_options_test, an_override_loaded_shows_and_unloading_removes_it) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    const std::string edid = fixture("edid/analog-vga.bin");  // 128 bytes, last byte 0x4A
    // "-load-edid" takes the active EDID that "-re" has set. The enumeration must come last, so
    // that the report is made after the override is in place.
    const walk load = run({"-re", edid, "-load-edid", "0", "-print-displays"});
    EXPECT_EQ(load.result, 0);
    EXPECT_TRUE(load.logged("Loading EDID to displays 0"));
    EXPECT_TRUE(load.logged("EDID successfully loaded unto displays"));
    // The report is the last info text because "-print-displays" is the last option.
    const std::string& report = load.infos.back();
    EXPECT_NE(report.find("Name: \\\\.\\DISPLAY1\\Monitor0\n"), std::string::npos);
    const size_t second = report.find("#1:");
    // The EDID line has to stand before the "#1:" heading, which places it in the section of
    // display 0. If the line were missing, find() would return npos, the largest size_t, and the
    // check would fail.
    EXPECT_LT(report.find("  EDID: Valid (128 bytes, ...0x4A)\n"), second);

    // The override outlives the first walk, as it is kept in the machine and not in the walk.
    // After unloading, the report has to equal the one from the untouched sample.
    const walk unload = run({"-unload-edid", "-print-displays"});
    EXPECT_EQ(unload.result, 0);
    EXPECT_TRUE(unload.logged("Unloading EDID from all displays"));
    EXPECT_TRUE(unload.logged("EDID successfully unloaded from displays"));
    EXPECT_EQ(unload.infos.back(),
              "\n" + kelm::test::read_file(fixture("displays/one_gpu_two_displays.print-displays.txt")));
}

TEST_F(display_options_test, load_edid_needs_a_valid_active_edid) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    // "-pe" is not taken as a list of displays, so the option addresses all of them. With no
    // active EDID it fails and aborts before "-pe" is reached.
    const walk empty = run({"-load-edid", "-pe"});
    EXPECT_EQ(empty.result, 1);
    EXPECT_TRUE(empty.logged("Loading EDID to all displays"));
    EXPECT_EQ(empty.errors.back(), "Aborting.");
    EXPECT_TRUE(empty.logged("Failed to load EDID unto displays"));
    EXPECT_FALSE(empty.logged("-pe"));
    // The machine's call log shows that the failure came before any EDID was sent to the driver.
    for (const std::string& call : machine.call_log()) EXPECT_FALSE(call.starts_with("NvAPI_GPU_SetEDID")) << call;

    // Present, but broken after an edit that cut it short.
    const walk broken = run({"-re", "@00,ff,ff,ff,ff,ff,ff,00", "-load-edid", "0,1"});
    EXPECT_EQ(broken.result, 1);

    // One bad index is enough to fail the option: 0 exists, but 5 does not on a machine with two
    // displays.
    const walk out_of_range = run({"-re", fixture("edid/analog-vga.bin"), "-load-edid", "0,5"});
    EXPECT_EQ(out_of_range.result, 1);
    EXPECT_TRUE(out_of_range.logged("mosaic_control::set_edid() - Out of range display index (5 >= 2)."));
    EXPECT_TRUE(out_of_range.logged("Failed to load EDID unto displays"));
}

TEST_F(display_options_test, set_mosaic_applies_a_grid_that_print_displays_shows) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    // The indexes in "order" are turned into display ids: 1,0 becomes 2147881091,2147881090. The
    // log rounds the rate to 60, while the grid also keeps it in thousandths: 59.94 * 1000 =
    // 59940. "bpp" is not given and becomes 32.
    const walk w = run({"-set-mosaic", "topo=2x1", "res=1920x1080@59.94", "order=1,0", "-print-displays"});
    EXPECT_EQ(w.result, 0);
    EXPECT_TRUE(w.logged("topo=2x1 res=1920x1080@60 order=2147881091,2147881090 bpp=32"));
    EXPECT_TRUE(w.logged("Mosaic successfully set"));
    const json grids = machine.document()["nvidia"]["mosaic"];
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0]["frequency_mhz"], 59940);
    EXPECT_EQ(grids[0]["frequency"], 60);
    // The second display now stands left of the first.
    const std::string& report = w.infos.back();
    // Splits the report at the second display's heading. With order=1,0 display 1 takes the first
    // column at x = 0, and display 0 starts one screen width further right, at x = 1920.
    const size_t second = report.find("#1:");
    EXPECT_LT(report.find("  1920x1080@1920,0\n"), second);
    EXPECT_GT(report.find("  1920x1080@0,0\n"), second);

    const walk unset = run({"-unset-mosaic"});
    EXPECT_EQ(unset.result, 0);
    EXPECT_TRUE(unset.logged("Mosaic successfully unset"));
    EXPECT_TRUE(machine.document()["nvidia"]["mosaic"].empty());
}

TEST_F(display_options_test, set_mosaic_without_parameters_takes_display_zero) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    // Without parameters the grid is 1x1 at 32 bits per pixel, and the id 2147881090 is the one
    // that index 0 stands for.
    const walk w = run({"-set-mosaic"});
    EXPECT_TRUE(w.logged("topo=1x1 res=1920x1080@60 order=2147881090 bpp=32"));
    EXPECT_EQ(w.result, 0);
}

TEST_F(display_options_test, set_mosaic_parameters_are_checked_before_anything_is_set) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    struct parameter_case {
        strings parameters;
        std::string error;
    };
    // A word that is not a number, such as "x", is reported as an index out of range. The last
    // case is about width: 65536 * 65536 = 4294967296 is 2^32, which would wrap to 0 in 32 bits
    // and then pass the comparison with 2 displays, so the product has to be formed in 64 bits.
    const parameter_case cases[] = {
        {{"topo=2x1", "order=0,5"}, "Display index out of range: 5 (2 displays)"},
        {{"order=0,x"}, "Display index out of range: x (2 displays)"},
        {{"order=-1"}, "Display index out of range: -1 (2 displays)"},
        {{"topo=2"}, "Error parsing topology: topo=2"},
        {{"res=1920x1080"}, "Error parsing resolution: res=1920x1080"},
        {{"res=1920x1080@-60"}, "Error parsing resolution: res=1920x1080@-60"},
        {{"bpp=deep"}, "Error parsing resolution: bpp=deep"},
        {{"size=2"}, "Unknown mosaic parameter: size=2"},
        {{"topo=3x1"}, "Topology uses more displays than available (3 x 1 = 3 > 2)"},
        {{"topo=65536x65536"}, "Topology uses more displays than available (65536 x 65536 = 4294967296 > 2)"},
    };
    for (const parameter_case& c : cases) {
        strings options = {"-set-mosaic"};
        options.insert(options.end(), c.parameters.begin(), c.parameters.end());
        const walk w = run(options);
        EXPECT_EQ(w.result, 1);
        EXPECT_EQ(w.errors, (strings{c.error, "Aborting."}));
    }
    // The machine serves all the cases, so this one pass over its call log covers every walk
    // above.
    for (const std::string& call : machine.call_log()) EXPECT_FALSE(call.starts_with("NvAPI_Mosaic_Set")) << call;
}

TEST_F(display_options_test, validation_problems_are_logged_and_errors_apply_nothing) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    machine.edit([](json& document) {
        // The key 0x80061083 is 2147881091, the id of display 1. The order=1,0 below puts it first
        // in the grid, so the messages call it "Display #0". The value 0x24 has two bits set (0x20
        // and 0x04) and yields two error texts; the warning value 2 has one bit and yields one.
        document["nvidia"]["validation"] = {{"displays", {{"0x80061083", {{"errors", "0x24"}, {"warnings", 2}}}}}};
    });
    const walk refused = run({"-set-mosaic", "topo=2x1", "order=1,0"});
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(refused.errors, (strings{"nvapi_wrapper::set_mosaic() - Display #0 reported errors:",
                                       "nvapi_wrapper::set_mosaic() - No commong timings.",
                                       "nvapi_wrapper::set_mosaic() - No display connected.", "Failed to set mosaic"}));
    // The closing line about errors is itself logged as a warning, so it is expected in this list
    // and not among the errors.
    EXPECT_EQ(refused.warnings, (strings{"nvapi_wrapper::set_mosaic() - Display #0 reported warnings:",
                                         "nvapi_wrapper::set_mosaic() - Driver reload required.",
                                         "nvapi_wrapper::set_mosaic() - Validation reported warnings (see above).",
                                         "nvapi_wrapper::set_mosaic() - Validation reported errors (see above)."}));
    // Still null: the refused grid was not stored.
    EXPECT_TRUE(machine.document()["nvidia"]["mosaic"].is_null());

    // Warnings alone do not stop the change.
    machine.edit([](json& document) { document["nvidia"]["validation"] = {{"warnings", 1}}; });
    const walk warned = run({"-set-mosaic", "topo=2x1"});
    EXPECT_EQ(warned.result, 0);
    EXPECT_EQ(warned.warnings, (strings{"nvapi_wrapper::set_mosaic() - Mosaic validation returned warnings:",
                                        "nvapi_wrapper::set_mosaic() - Sub-optimal display position.",
                                        "nvapi_wrapper::set_mosaic() - Validation reported warnings (see above)."}));
    EXPECT_EQ(machine.document()["nvidia"]["mosaic"].size(), 1u);
}

TEST_F(display_options_test, a_grid_the_driver_refuses_fails_and_goes_on) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    // Makes this one driver call return -104, so the failure comes at the final step, after the
    // parameters were accepted. The walk then goes on to "-h", whereas a bad parameter aborts it.
    machine.edit([](json& document) { document["inject"]["NvAPI_Mosaic_SetDisplayGrids"] = -104; });
    const walk w = run({"-set-mosaic", "topo=2x1", "-h"});
    EXPECT_EQ(w.result, 1);
    EXPECT_EQ(w.errors.back(), "Failed to set mosaic");
    EXPECT_TRUE(w.logged("-h"));
}

TEST_F(display_options_test, mosaic_switches_on_and_off) {
    kelm::test::machine_fixture machine("one_gpu_two_displays");
    // An assertion, because switching off and on means nothing without a grid in place.
    ASSERT_EQ(run({"-set-mosaic", "topo=2x1"}).result, 0);
    const walk off = run({"-disable-mosaic"});
    EXPECT_EQ(off.result, 0);
    EXPECT_TRUE(off.logged("Mosaic successfully disabled"));
    // Disabling sets the grid aside instead of dropping it, which is how enabling can bring it
    // back without new parameters.
    EXPECT_FALSE(machine.document()["nvidia"]["disabled_mosaic"].empty());
    const walk on = run({"-enable-mosaic"});
    EXPECT_TRUE(on.logged("Mosaic successfully enabled"));
    EXPECT_EQ(machine.document()["nvidia"]["mosaic"].size(), 1u);

    kelm::test::machine_fixture none("none");
    // All three options are tried, since a failure here does not abort the walk. Each leaves three
    // errors: the failed call, its status and the option's own message. Enabling and disabling
    // fail in the same driver call; unsetting already fails when it asks for the current grid.
    const walk failing = run({"-enable-mosaic", "-disable-mosaic", "-unset-mosaic"});
    EXPECT_EQ(failing.result, 1);
    EXPECT_EQ(failing.errors,
              (strings{"nvapi_wrapper::enable_mosaic() - NvAPI_Mosaic_EnableCurrentTopo() failed.",
                       "NVAPI_LIBRARY_NOT_FOUND", "Failed to enable mosaic",
                       "nvapi_wrapper::enable_mosaic() - NvAPI_Mosaic_EnableCurrentTopo() failed.",
                       "NVAPI_LIBRARY_NOT_FOUND", "Failed to disable mosaic",
                       "nvapi_wrapper::unset_mosaic() - NvAPI_Mosaic_GetCurrentTopo() failed.", "NVAPI_LIBRARY_NOT_FOUND",
                       "Failed to unset mosaic"}));
}

TEST_F(display_options_test, set_scaling_factor) {
    kelm::test::machine_fixture machine("two_gpus_eight_displays");  // 150 % recommended
    const walk w = run({"-set-scaling-factor", "125"});
    EXPECT_EQ(w.result, 0);
    EXPECT_TRUE(w.logged("Setting desktop scaling factor: 125"));
    // The stored override counts steps from the recommended factor and is not a percentage. 125 is
    // one step below 150, hence -1.
    EXPECT_EQ(machine.document()["display"]["dpi"]["override"], -1);

    EXPECT_EQ(run({"-set-scaling-factor"}).errors, (strings{"Missing scaling factor argument", "Aborting."}));
    // Lets the system call fail, so that even a valid factor is refused.
    machine.edit([](json& document) { document["inject"]["SPI_SETLOGICALDPIOVERRIDE"] = 1; });
    const walk refused = run({"-set-scaling-factor", "100", "-h"});
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(refused.errors.size(), 3u);
    EXPECT_EQ(refused.errors[1], "Failed to set desktop scaling factor");
}

}  // namespace
}  // namespace kestrix
