/*
 * Builds the help text from a fixed table in which each row holds its words and the kind of line
 * it is. get_usage_text() walks the table from top to bottom, format_row() turns each row into one
 * indented line, and the lines are joined with line breaks. Layout therefore lives in the code and
 * wording in the table, so a row can be added or reworded without counting blanks. The table only
 * describes the options: changing a row does not change what an option does.
 */
#include "libs/kestrix/usage_text.h"

#include <cstddef>
#include <iterator>

namespace kestrix {
namespace {

// One line of output. The kind decides the indentation and which of the strings are used:
// `description` is read for an option row only, so the other kinds leave it empty and put their
// words in `first`. Both point to string literals, which live as long as the program, so nothing
// here is owned or freed.
struct usage_row {
    // `text` starts at the left edge, `option` puts its syntax and description in two columns,
    // `continuation` carries on in the description column, and `example` is indented by four
    // blanks.
    enum kind_type { text, option, continuation, example };
    kind_type kind;
    const char* first;        // the text, or an option's syntax
    const char* description;  // an option's description
};

// The order here is the order printed. A text row with an empty string gives a blank line. Nothing
// wraps long lines, so a description that needs more room goes on in continuation rows placed
// directly below its option, as the one of "-fix" does.
constexpr usage_row rows[] = {
    {usage_row::text, "", ""},
    {usage_row::text, "Usage: kestrix [COMMAND]...", ""},
    {usage_row::text, "", ""},
    {usage_row::text, "Basic commands:", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-gui", "Displays the GUI (default mode)."},
    {usage_row::continuation, "An optional scaling factor can follow, e.g. \"-gui 1.75\" (0 matches OS value).", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-print-displays", "Dumps various information about the connected displays."},
    {usage_row::option, "-print-displays-edid", "Dumps detailed EDID information of each connected display."},
    {usage_row::option, "-set-scaling-factor <val>", "Sets the desktop's scaling factor to a percentage value, e.g. 100, 125, 150, etc."},
    {usage_row::text, "", ""},
    {usage_row::text, "EDID commands:", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-dump-edid [options]", "Saves one or multiple EDIDs present on the system."},
    {usage_row::continuation, "If no argument is specified, all EDIDs are dumped.", ""},
    {usage_row::continuation, "The first argument specifies the index of the display (0 = first).", ""},
    {usage_row::continuation, "The second argument specifies the path of the output file.", ""},
    {usage_row::continuation, "Extensions define format: '.bin' or '.hex' are binary, text otherwise.", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-re, -read-edid <path>", "Loads a single EDID from file and make it active."},
    {usage_row::continuation, "If the path starts with an '@' character, the EDID is specified as", ""},
    {usage_row::continuation, "a comma-separated list of bytes.", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-se, -save-edid <path>", "Saves the currently active EDID to a file."},
    {usage_row::text, "", ""},
    {usage_row::option, "-ue, -use-edid <index>", "Loads the EDID of the specified display and make it active."},
    {usage_row::text, "", ""},
    {usage_row::option, "-pe, -print-edid", "Dumps detailed information about the currently active EDID."},
    {usage_row::text, "", ""},
    {usage_row::text, "EDID editing:", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-limit-vic [res[,...]]", "Modifies the currently active EDID so it only contains specified resolutions."},
    {usage_row::continuation, "Use commas to separate multiple resolutions (no spaces allowed).", ""},
    {usage_row::continuation, "Using [WxH] format allows specifying a custom resolution.", ""},
    {usage_row::continuation, "Common names (\"sd,hd,fhd,qhd,wqhd,uhd,dci4k\") are also supported.", ""},
    {usage_row::continuation, "Default refresh rates are 60 Hz, but they can be explicitely specified", ""},
    {usage_row::continuation, "by appending \"@[rate]\", e.g. \"1920x1080@30\" or \"fhd@30\".", ""},
    {usage_row::continuation, "Note: VIC stands for \"Video Id Code\" in EDID nomenclature.", ""},
    {usage_row::option, "-qavify", "Edits the EDID's product name to start with \"QAV|\" (might truncate)."},
    {usage_row::option, "-fix", "Recalculates the internal EDID timestamps.  Must be called last when"},
    {usage_row::continuation, "any editing command above is used if we want the saved EDID to be valid.", ""},
    {usage_row::text, "", ""},
    {usage_row::text, "EDID overrides (these commands require admin privilege):", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-load-edid [disp[,...]]", "Loads the currently active EDID as an override for the specified displays."},
    {usage_row::option, "-unload-edid [disp[,...]]", "Unloads any EDID an override for the specified displays."},
    {usage_row::option, "-set-edid <gpu> <disp>", "Sets the currently active EDID as an override for the specified display."},
    {usage_row::continuation, "The <gpu> argument is typically 0.", ""},
    {usage_row::continuation, "The <disp> is oddball (had to use 8,10,12,14 on my machine). [WIP]", ""},
    {usage_row::option, "-unset-edid <gpu> <disp>", "Unsets the overridden EDID for the specified display."},
    {usage_row::text, "", ""},
    {usage_row::text, "Mosaic commands:", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-set-mosaic <optons>", "Activates the specified mosaic."},
    {usage_row::continuation, "Specify topology with \"topo=WxH\", display resolution with \"res=WxH@R\",", ""},
    {usage_row::continuation, "and the order of the displays with a comma-separated list of indices.", ""},
    {usage_row::continuation, "E.g. \"-set-mosaic topo=2x1 res=1920x1080@59.94 order=0,3,2,1\".", ""},
    {usage_row::continuation, "Note that topology Cols and Rows are swapped compared to NVIDIA (WxH).", ""},
    {usage_row::option, "-unset-mosaic", "Reverts back to non-mosaic mode."},
    {usage_row::option, "-enable-mosaic", "Activates the mosaic configuration last used (DEPRECATED)."},
    {usage_row::option, "-disable-mosaic", "Deactivates the mosaic currently configured (DEPRECATED)."},
    {usage_row::continuation, "NVAPI has mechanisms to turn mosaic on/off, but it doesn't work well.", ""},
    {usage_row::text, "", ""},
    {usage_row::text, "Scripting commands:", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-run-config <path>", "Performs all of the commands listed in the specified file."},
    {usage_row::continuation, "Comments are denoted with either \"//\" or \"#\".", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-run-config-admin <path>", "Same as \"-run-config\", but performs a UAC elevation prior to executing."},
    {usage_row::continuation, "This is necessary when setting EDIDs to avoid privilege errors.", ""},
    {usage_row::text, "", ""},
    {usage_row::option, "-sleep <ms>", "Waits for the specified number of milliseconds before proceeding."},
    {usage_row::continuation, "Can be used to throttle execution.", ""},
    {usage_row::text, "", ""},
    {usage_row::text, "Examples:", ""},
    {usage_row::text, "", ""},
    {usage_row::example, "> kestrix -dump-edid", ""},
    {usage_row::example, "Dumps all of the EDID into separate files.", ""},
    {usage_row::text, "", ""},
    {usage_row::example, "> kestrix -dump-edid 1 some_edid.txt", ""},
    {usage_row::example, "Dumps the EDID of the second display into a file name 'some_edid.txt'.", ""},
    {usage_row::text, "", ""},
    {usage_row::example, "> kestrix -read-edid some_edid.txt -print", ""},
    {usage_row::example, "Dumps detailed EDID information of the file 'some_edid.txt'.", ""},
    {usage_row::text, "", ""},
    {usage_row::example, "> kestrix -re some_edid.txt -se some_edid.bin", ""},
    {usage_row::example, "Converts the EDID file from text format into binary.", ""},
    {usage_row::text, "", ""},
    {usage_row::text, "", ""},
};

// Width of the syntax column, without the two blanks in front of it. The longest syntaxes in the
// table, such as "-set-scaling-factor <val>", have 25 characters, so at least one blank separates
// them from the description. One of 26 characters would touch its description, so a longer option
// needs a larger width here.
constexpr size_t syntax_width = 26;

// Gives the line without a line break; the caller adds those.
std::string format_row(const usage_row& row) {
    switch (row.kind) {
        case usage_row::option: {
            std::string syntax = row.first;
            // Only ever pads. Without the test, resize() would cut a syntax longer than the
            // column; as it is, such a syntax is kept whole and pushes its description to the
            // right. "-gui" gets 22 blanks.
            if (syntax.size() < syntax_width) syntax.resize(syntax_width, ' ');
            return "  " + syntax + row.description;
        }
        // 28 is the two leading blanks plus syntax_width, the column where descriptions start. The
        // number is written out, so it must change together with syntax_width or the continuation
        // lines no longer line up.
        case usage_row::continuation: return std::string(28, ' ') + row.first;
        case usage_row::example: return std::string(4, ' ') + row.first;
        case usage_row::text: break;
    }
    // Reached by text rows, which leave the switch through `break`. Standing after the switch, it
    // also makes every path return a string.
    return row.first;
}

}  // namespace

// Builds the text anew at each call and hands the caller its own copy. Since the table begins with
// one empty row and ends with two, the text starts with a line break and ends with two.
std::string get_usage_text() {
    std::string usage;
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The break goes before each row but the first, so it separates rows and does not follow
        // the last one: three rows get two breaks.
        if (i > 0) usage += '\n';
        usage += format_row(rows[i]);
    }
    return usage;
}

}  // namespace kestrix
