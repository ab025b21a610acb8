#pragma once
// Empty base of the types written to and read from text streams.

namespace kelm {

template <typename derived>
class serializable {};

}  // namespace kelm
