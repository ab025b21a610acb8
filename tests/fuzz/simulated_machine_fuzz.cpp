// The simulated machine file over arbitrary bytes: everything the node reads from it (display
// adapters, monitors, the registry's EDIDs, NVIDIA GPUs, Mosaic grids, G-SYNC boards, the driver's
// settings) through the display list, the NVAPI wrapper and the display-control object, as
// "-print-displays-edid" and the agent's announcements do. Nothing is written to the machine.

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "kelm/system/display/display_list.h"
#include "kelm/system/display/mosaic_control.h"
#include "kelm/system/display/nvapi_wrapper.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kelm;

// The largest sample machine is a few tens of KB.
constexpr size_t max_machine = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_machine) return 0;
    fuzz::quiet_log();
    setenv("KESTRIX_SIMULATED_MACHINE", fuzz::write_scratch_file("machine.json", data, size).c_str(), 1);

    system::display_list displays;
    displays.enumerate();
    std::ostringstream report;
    displays.print(report);

    gl::nvapi_wrapper& nvapi = gl::nvapi_wrapper::instance();
    nvapi.refresh_gpu_handles();
    nvapi.update_gpu_readings();
    gl::nvapi_mosaic_info mosaic;
    nvapi.get_mosaic(mosaic);

    const system::mosaic_control control;
    control.get_mosaic_data().spans_multiple_gpus(control.get_display_data());
    return 0;
}
