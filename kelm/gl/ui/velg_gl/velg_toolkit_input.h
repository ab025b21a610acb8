#pragma once
// The toolkit as the GL window's input receiver: the window procedure's key, character and
// pointer messages go to the interface's entries. GUI thread only.

#include "kelm/gl/toolkit_input.h"

namespace kelm::velg {

class velg_toolkit_input : public gl::toolkit_input {
public:
    void on_key(int32_t key_code, int32_t key_state) override;
    void on_char(char character) override;
    void on_mouse(int32_t x, int32_t y, int32_t button, int32_t action) override;
    void on_mouse_hover(int32_t x, int32_t y) override;
};

}  // namespace kelm::velg
