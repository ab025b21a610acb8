#pragma once
// The desktop's taskbar with its Start button. Linux has none of its own: the taskbar is the
// simulated machine's ("machine" section, shown until hidden); without a simulated machine
// there is no taskbar.

#include <optional>
#include <system_error>

namespace kelm::platform {

// Shows or hides the taskbar. False with `error` clear when there is no taskbar; false with
// `error` set when the simulated machine could not be changed.
bool set_taskbar_visible(bool visible, std::error_code& error);

// Whether the taskbar shows; none when there is no taskbar or it cannot be read.
std::optional<bool> is_taskbar_visible();

}  // namespace kelm::platform
