#pragma once
// nlohmann::json, with its members compiled once (json.cpp) instead of in every file that uses
// them: at the checked build's -O0 under the sanitizers they were a good part of each file's time.

#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<>;
