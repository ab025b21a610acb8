#pragma once
// Scope objects that keep one piece of fixed-function GL state: made before drawing code
// changes it, they put it back when they end. The toolkit names states by its graphic-state
// numbers (2 to 14 capabilities such as blending, 16 to 30 values such as the line width);
// engine::translate_graphic_state_to_gl turns them into GL enums. GL thread only.

#include <cstdint>
#include <vector>

namespace kelm::gl {

using gl_enum = uint32_t;

namespace engine {

// The GL enum of a graphic-state number; GL_INVALID_ENUM, with a warning, for a number
// without one.
gl_enum translate_graphic_state_to_gl(int32_t graphic_state);

}  // namespace engine

// Keeps the value of one GL parameter (the current colour, the viewport, the scissor box and
// test, a blend factor, ...).
class value_keeper {
public:
    value_keeper() = default;
    ~value_keeper() = default;  // restores nothing: release() does
    value_keeper(const value_keeper&) = delete;
    value_keeper& operator=(const value_keeper&) = delete;

    // Remembers the parameter's current value, first putting back any value kept before. A
    // parameter the keeper does not know is logged and keeps no value.
    void fetch(gl_enum parameter);
    // Writes the kept value back and empties the keeper; an empty keeper does nothing.
    void release();

private:
    void write_back() const;

    gl_enum parameter_ = 0;
    std::vector<uint8_t> parameter_values_;
};

// A value_keeper for a scope: the parameter's value from construction is written back at the end.
class scoped_value {
public:
    explicit scoped_value(gl_enum parameter) { keeper_.fetch(parameter); }
    ~scoped_value() { keeper_.release(); }
    scoped_value(const scoped_value&) = delete;
    scoped_value& operator=(const scoped_value&) = delete;

private:
    value_keeper keeper_;
};

class state_keeper {
public:
    explicit state_keeper(int32_t graphic_state);
    ~state_keeper();
    state_keeper(const state_keeper&) = delete;
    state_keeper& operator=(const state_keeper&) = delete;

private:
    int32_t graphic_state_;
    gl_enum capability_ = 0;  // for the capability numbers
    bool was_enabled_ = false;
    value_keeper value_;      // for the others
};

}  // namespace kelm::gl
