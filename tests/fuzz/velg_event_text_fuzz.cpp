// The event text reader over arbitrary bytes: both forms, nesting, escapes and broken tags must
// end without a crash, a hang or unbounded memory; what it reads must write back as text. The
// event read is then replayed into a window and a list that carry its id, as undo and redo
// replay it: values that reach integers there (a resize's size, a moved row's target) must be
// refused, never cast, when they are no int.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "kelm/gl/ui/velg/event_xml.h"
#include "kelm/gl/ui/velg/fixed_metrics_backend.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm::velg;

void replay(const event& e) {
    widget window("", e.id, true, true, false, {0, 0});
    window.process_event(e);
    list rows("", e.id, true, false, true, {0, 0});
    rows.set_selection_mode(selection_multiple);
    for (int n = 0; n < 3; ++n) rows.append_list_item(new list_item("row", n));
    rows.process_event(e);
    // Whatever the replay queued dies here, not in the next input.
    velg_interface::instance().process_events();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kelm::fuzz::quiet_log();
    static const bool installed = [] {
        set_backend(std::make_shared<fixed_metrics_backend>(7, 13));
        return true;
    }();
    (void)installed;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    event e;
    read_event_xml(stream, e);
    std::ostringstream written;
    write_event_xml(written, e);
    replay(e);
    return 0;
}
