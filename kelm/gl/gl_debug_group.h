#pragma once
// A scope that brackets GL work in a named debug group (seen in GL debuggers) while the GL
// debug settings ask for debug groups; otherwise it makes no GL call. GL thread only.

#include <cstdint>
#include <string>

namespace kelm::gl {

class gl_debug_group {
public:
    gl_debug_group(const char* name, uint32_t id);
    gl_debug_group(const std::string& name, uint32_t id);
    ~gl_debug_group();
    gl_debug_group(const gl_debug_group&) = delete;
    gl_debug_group& operator=(const gl_debug_group&) = delete;
};

}  // namespace kelm::gl
