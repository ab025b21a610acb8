// Built into every test program. When ctest hands the test one of a pool of X servers (its
// "displays" resource, see scripts/display_pool), the test works on that one instead of the
// default display, before anything opens a connection.

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// ctest gives the resource as "id:<display number>,slots:1".
bool take_the_display_given() {
    const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (!given) return false;
    const std::string_view text(given);
    if (!text.starts_with("id:")) return false;
    const std::string number(text.substr(3, text.find(',') - 3));
    return setenv("DISPLAY", (":" + number).c_str(), 1) == 0;
}

[[maybe_unused]] const bool display_taken = take_the_display_given();

}  // namespace
