#pragma once
// Scopes that put a piece of the painter's GL state back as it was when they began: a switch,
// the blend function, the current colour. Drawing steps that change them for their own work
// (the frame pass, the screenshots) keep them with these.

#include <array>

#include "kelm/gl/ui/velg/painter.h"

namespace kelm::velg {

// Puts a GL switch back as it was when the scope began.
class capability_keeper {
public:
    explicit capability_keeper(capability which) : which_(which), enabled_(get_painter().is_enabled(which)) {}
    ~capability_keeper() {
        if (get_painter().is_enabled(which_) != enabled_) get_painter().set_enabled(which_, enabled_);
    }
    capability_keeper(const capability_keeper&) = delete;
    capability_keeper& operator=(const capability_keeper&) = delete;

private:
    capability which_;
    bool enabled_;
};

class blend_function_keeper {
public:
    blend_function_keeper() : factors_(get_painter().get_blend_function()) {}
    ~blend_function_keeper() {
        if (get_painter().get_blend_function() != factors_) get_painter().set_blend_function(factors_);
    }
    blend_function_keeper(const blend_function_keeper&) = delete;
    blend_function_keeper& operator=(const blend_function_keeper&) = delete;

private:
    std::array<int, 2> factors_;
};

class color_keeper {
public:
    color_keeper() : color_(get_painter().get_color()) {}
    ~color_keeper() {
        if (get_painter().get_color() != color_) get_painter().set_color(color_);
    }
    color_keeper(const color_keeper&) = delete;
    color_keeper& operator=(const color_keeper&) = delete;

private:
    std::array<float, 4> color_;
};

// Puts the line width back as it was when the scope began.
class line_width_keeper {
public:
    line_width_keeper() : width_(get_painter().get_line_width()) {}
    ~line_width_keeper() { get_painter().set_line_width(width_); }
    line_width_keeper(const line_width_keeper&) = delete;
    line_width_keeper& operator=(const line_width_keeper&) = delete;

private:
    float width_;
};

}  // namespace kelm::velg
