/*
 * Brings GL to the wanted settings with few calls. apply picks a build through chosen, sends it
 * the parameter values that differ from those recorded as held by that build, and binds it last.
 * Each build keeps its own record, so switching between builds resends only what changed. load
 * must come first for a variant: until its general program is loaded, apply leaves no program
 * bound.
 */
#include "kelm/gl/ui/velg_gl/gl_program_set.h"

#include <cmath>

#include "kelm/gl/velg_fp.h"

namespace kelm::velg {

bool program_settings::draws_like(const program_settings& other) const {
    return bound == other.bound &&
           (!bound || variant_values[static_cast<size_t>(*bound)] == other.variant_values[static_cast<size_t>(*bound)]);
}

void gl_program_set::load(program_variant variant) {
    variant_builds& builds = variants_[static_cast<size_t>(variant)];
    // bound_ may point at a build the clear below destroys, so it is dropped first, and the next
    // apply must bind or unbind afresh.
    bound_ = nullptr;
    binding_known_ = false;
    builds.single_mode.clear();
    builds.general->program.load_program(gl::velg_fp_source(variant == program_variant::texture_2d),
                                         gl::velg_fp_entry_point);
    builds.general->held = {};
}

gl_program_set::build& gl_program_set::chosen(program_variant variant, const program_settings::values& values) {
    variant_builds& builds = variants_[static_cast<size_t>(variant)];
    const std::optional<program_settings::value>& colorize = values[gl::velg_fp_colorize];
    const std::optional<program_settings::value>& kernel = values[gl::velg_fp_tex_kernel];
    const bool one_sample = !kernel || (*kernel)[2] <= 0.5f;
    if (!colorize || !one_sample) return *builds.general;
    const float mode = (*colorize)[0];
    // Only a whole mode in range gets its own build: 1.0 may, while 1.5, -1 or NaN falls to the
    // general program.
    if (mode != std::floor(mode) || mode < 0 || mode >= gl::velg_fp_colorize_modes) return *builds.general;
    std::unique_ptr<build>& single = builds.single_mode[static_cast<int>(mode)];
    if (!single) {
        single = std::make_unique<build>();
        single->program.load_program(
            gl::velg_fp_source(variant == program_variant::texture_2d, static_cast<int>(mode)),
            gl::velg_fp_entry_point);
    }
    // A build that failed to load stays in the map, so it is not tried again at each draw until
    // load clears it.
    return single->program.is_loaded() ? *single : *builds.general;
}

void gl_program_set::apply(const program_settings& wanted) {
    build* target = nullptr;
    if (wanted.bound && is_loaded(*wanted.bound)) {
        const program_settings::values& values = wanted.variant_values[static_cast<size_t>(*wanted.bound)];
        target = &chosen(*wanted.bound, values);
        for (int parameter = 0; parameter < program_settings::parameter_count; ++parameter) {
            const std::optional<program_settings::value>& value = values[static_cast<size_t>(parameter)];
            std::optional<program_settings::value>& held = target->held[static_cast<size_t>(parameter)];
            // A value never set is not sent, so the program keeps what it has.
            if (!value || value == held) continue;
            if (parameter == gl::velg_fp_tex_kernel)
                target->program.set_parameter_3f(parameter, (*value)[0], (*value)[1], (*value)[2]);
            else
                target->program.set_parameter_1f(parameter, (*value)[0]);
            held = value;
        }
    }
    if (binding_known_ && bound_ == target) return;
    if (target)
        target->program.bind();
    else
        general(program_variant::rectangle).program.unbind();
    bound_ = target;
    binding_known_ = true;
}

}  // namespace kelm::velg
