// The widget state reader over arbitrary bytes, into an item of each class that can be a root:
// unknown tags, broken values, cut texts, deep nesting and stray children must end without a
// crash, a hang, a leak or unbounded memory, and what was read must write back as text.
// Input: a byte choosing the class of the root item, then the text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/color_picker.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/fixed_metrics_backend.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/time_bar_widget.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg/widget_gl.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm::velg;

std::unique_ptr<item> make_root(uint8_t selector) {
    constexpr vec2i origin{0, 0};
    switch (selector % 10) {
        case 0: return std::make_unique<widget>("", invalid_id, true, false, true, origin);
        case 1: return std::make_unique<list>("", invalid_id, true, false, true, origin);
        case 2: return std::make_unique<tab_widget>("", invalid_id, true, true, false, origin, false);
        case 3: return std::make_unique<widget_gl>("", invalid_id, true, true, false, origin);
        case 4: return std::make_unique<label>("", invalid_id);
        case 5: return std::make_unique<combo>("", invalid_id);
        case 6: return std::make_unique<list_item>("", -1);
        case 7: return std::make_unique<slider_2d>("", invalid_id, value_pair{0, 0}, value_pair{0, 0}, value_pair{100, 100});
        case 8: return std::make_unique<time_bar_widget>(invalid_id);
        default: return std::make_unique<button>("default button", invalid_id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet_log();
    if (size < 1) return 0;
    static const bool installed = [] {
        set_backend(std::make_shared<fixed_metrics_backend>(7, 13));
        return true;
    }();
    (void)installed;
    const std::unique_ptr<item> root = make_root(data[0]);
    std::istringstream stream(kelm::fuzz::as_text(data + 1, size - 1));
    root->load(stream);
    std::ostringstream written;
    root->save(written);
    kelm::fuzz::require(written.good(), "the state written back");
    return 0;
}
