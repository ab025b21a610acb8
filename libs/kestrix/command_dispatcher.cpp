/*
 * Walks the option list from left to right, looks each option up in one table and turns the
 * handlers' outcomes into the result, 0 or 1 unless a handler ends the walk with its own. Handlers
 * take their arguments through the shared context, which leaves its position on the last entry
 * used. Options run as they are reached, so those before an unknown one have already taken effect.
 */
#include "libs/kestrix/command_dispatcher.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "kelm/log.h"
#include "libs/kestrix/command_files.h"
#include "libs/kestrix/display_options.h"
#include "libs/kestrix/gui_option.h"
#include "libs/kestrix/usage_text.h"

namespace kestrix {
namespace {

option_outcome sleep_option(command_context& context) {
    std::string argument;
    // Text that is not a number becomes 0 in atoi and gives no wait. In "-sleep -5" the "-5" is
    // not taken: the wait is 1000 ms, and "-5" is looked up as the next option.
    const int milliseconds = context.take_optional_argument(argument) ? std::atoi(argument.c_str()) : 1000;
    kelm::log_info << "Sleeping for " << milliseconds << " ms";
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return option_outcome::success;
}

option_outcome help_option(command_context&) {
    kelm::log_info << get_usage_text();
    return option_outcome::success;
}

const std::map<std::string, option_handler>& option_table() {
    static const std::map<std::string, option_handler> table = [] {
        std::map<std::string, option_handler> made = {
            {"-gui", gui_option},
            {"-sleep", sleep_option},
            {"-h", help_option},
            {"-help", help_option},
        };
        // emplace keeps an entry that is already there, so a name in the list above wins over the
        // same name from either group.
        for (const auto& [name, handler] : command_file_options()) made.emplace(name, handler);
        for (const auto& [name, handler] : display_options()) made.emplace(name, handler);
        return made;
    }();
    return table;
}

}  // namespace

// The pointer stays valid between calls: the table is built once, at the first lookup, and does
// not change afterwards.
const option_handler* find_option_handler(const std::string& option) {
    const auto& table = option_table();
    const auto found = table.find(option);
    return found == table.end() ? nullptr : &found->second;
}

int32_t run_commands(const std::vector<std::string>& options) {
    command_context context(options);
    for (; !context.at_end(); context.advance()) {
        const std::string option = context.current();
        const option_handler* handler = find_option_handler(option);
        if (!handler) {
            kelm::log_error << "Unknown command: " << option;
            kelm::log_error << "Aborting.";
            return 1;
        }
        kelm::log_info << option;
        switch ((*handler)(context)) {
            case option_outcome::success: break;
            // Remembered, not returned: the later options still run, and their success does not
            // clear it.
            case option_outcome::failed_continue: context.failed = true; break;
            case option_outcome::failed_stop: kelm::log_error << "Aborting."; return 1;
            case option_outcome::end_walk: return context.walk_result;
        }
    }
    return context.failed ? 1 : 0;
}

}  // namespace kestrix
