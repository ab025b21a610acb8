// The one copy of nlohmann::json's members (see kelm/platform/json.h). The platform layer is the
// lowest library that reads JSON, so every program that does links it.
#include "kelm/platform/json.h"

template class nlohmann::basic_json<>;
