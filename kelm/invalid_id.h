#pragma once

namespace kelm {

// The id of an item, event or binding that has none; the agent's panel id uses it too.
inline constexpr int invalid_id = -999999999;

}  // namespace kelm
