// The interface's side of the toolkit's fragment program: building its two variants, binding one
// by mode or by the kind of texture about to be drawn, and setting the GL colour with the
// program's per-call parameters. GL is reached only through the painter. Also the start of the
// drawing resources: skin, default font and programs.
#include <algorithm>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

// Parameter numbers of the program, in its declaration order.
constexpr int parameter_colorize = 1;
// init_fragment_programs and store_brightness send at least 1.0 here when they derive the value
// from brightness_, so a dimmer interface never lowers it.
constexpr int parameter_global_brightness = 2;
constexpr int parameter_color_brightness = 3;
constexpr int parameter_intensity = 4;
constexpr int parameter_ignore_global_brightness = 5;
constexpr int parameter_sdf_filter_size = 6;
constexpr int parameter_sdf_premultiplied = 7;
constexpr int parameter_tex_kernel = 8;

// The order matters to init_fragment_programs: texture_2d is loaded last, so finding it loaded
// means rectangle has had its turn too.
constexpr program_variant both_variants[] = {program_variant::rectangle, program_variant::texture_2d};

// The GL colour of a colour call: RGB times the intensity, alpha times the alpha factor.
std::array<float, 4> scaled_color(const rgba& color, float alpha_factor, float intensity) {
    // Nothing is clamped: {0.5, 0.5, 0.5, 0.8} with intensity 1.2 and alpha factor 0.5 gives {0.6,
    // 0.6, 0.6, 0.4}, and a larger intensity can push RGB above 1.
    return {static_cast<float>(intensity * color[0]), static_cast<float>(intensity * color[1]),
            static_cast<float>(intensity * color[2]), static_cast<float>(alpha_factor * color[3])};
}

}  // namespace

void velg_interface::init_skin(const std::string& folder) {
    skin_.load_images(folder);
    default_font_ = font_description{};
    // Loaded here, with the context current, so that the first frame does not stall on it.
    get_painter().prepare_font(default_font_);
    init_fragment_programs();
}

// The texture_2d variant stands for both in the check, so a repeated call leaves programs,
// parameters and current_program_ as they are.
void velg_interface::init_fragment_programs() {
    painter& gl = get_painter();
    if (gl.is_program_loaded(program_variant::texture_2d)) return;
    // A brightness of 0.7 is passed as 1.0, one of 1.5 as 1.5.
    const float global_brightness = std::max(1.0f, brightness_);
    for (const program_variant variant : both_variants) {
        gl.load_program(variant);
        gl.set_program_parameter(variant, parameter_global_brightness, global_brightness);
        gl.set_program_parameter(variant, parameter_color_brightness, color_brightness_);
    }
    gl.set_program_parameter(program_variant::texture_2d, parameter_tex_kernel, 0, 0, 0);
    // Nothing is bound by this: program_mode_ is untouched, but apply_color now sends its
    // parameters to the rectangle variant.
    current_program_ = program_variant::rectangle;
}

// Modes: 0 is no program, 1 the rectangle variant, 2 the texture_2d variant, 3 the same variant
// set up for distance-field text. Any other number unbinds what was bound and binds nothing.
void velg_interface::enable_fragment_program(int mode) {
    // Must come before the mode changes, because disable_fragment_program picks the variant to
    // unbind from program_mode_.
    if (mode != program_mode_) disable_fragment_program();
    switch (mode) {
        case 0:
            // Needed although disabling resets it too: when the mode is already 0 the call above
            // is skipped, and current_program_ may still hold the rectangle set at loading.
            current_program_.reset();
            break;
        case 1:
            bind_variant(program_variant::rectangle, 1);
            break;
        case 2:
            bind_variant(program_variant::texture_2d, 2);
            break;
        case 3:
            if (!get_painter().is_program_loaded(program_variant::texture_2d)) break;
            // Holds until the next apply_color or apply_base_color, which write their own colorize
            // mode to the same parameter.
            set_loaded_parameter(program_variant::texture_2d, parameter_colorize, colour_mode::sdf_text);
            set_loaded_parameter(program_variant::texture_2d, parameter_sdf_filter_size, sdf_filter_size_);
            set_loaded_parameter(program_variant::texture_2d, parameter_sdf_premultiplied,
                                 sdf_premultiplied_ ? 1.0f : 0.0f);
            bind_variant(program_variant::texture_2d, 3);
            break;
        default:
            break;
    }
}

// Mode 3 is never chosen here; text drawn from a distance field has to ask for it through
// enable_fragment_program.
void velg_interface::enable_fragment_program_for_texture(const gl::texture* texture) {
    if (!texture) {
        if (program_mode_ != 0) disable_fragment_program();
        current_program_.reset();
        return;
    }
    if (get_painter().is_rectangle_texture(texture))
        bind_variant(program_variant::rectangle, 1);
    else
        bind_variant(program_variant::texture_2d, 2);
}

// Only the presence of the image counts: its contents are not looked at, and null ends with no
// program bound.
void velg_interface::enable_fragment_program_for_image(const skin_image* image) {
    if (image)
        bind_variant(program_variant::texture_2d, 2);
    else
        enable_fragment_program_for_texture(nullptr);
}

// Modes 2 and 3 share one variant, hence the joint test. Afterwards apply_color sets the GL colour
// alone until a variant is bound again.
void velg_interface::disable_fragment_program() {
    painter& gl = get_painter();
    if (program_mode_ == 1 && gl.is_program_loaded(program_variant::rectangle))
        gl.unbind_program(program_variant::rectangle);
    if ((program_mode_ == 2 || program_mode_ == 3) && gl.is_program_loaded(program_variant::texture_2d))
        gl.unbind_program(program_variant::texture_2d);
    program_mode_ = 0;
    current_program_.reset();
}

// Writes the parameters to both variants, whichever is current, so a variant bound later already
// has them.
void velg_interface::apply_base_color(int colorize_mode, float alpha_factor, float intensity,
                                      bool ignore_global_brightness) {
    get_painter().set_color(scaled_color(base_color_, alpha_factor, intensity));
    for (const program_variant variant : both_variants)
        set_color_parameters(variant, colorize_mode, intensity, ignore_global_brightness);
}

// Bind the program first: the parameters go to the current variant only, and the other one keeps
// its earlier values.
void velg_interface::apply_color(const rgba& color, int colorize_mode, float alpha_factor, float intensity,
                                 bool ignore_global_brightness) {
    get_painter().set_color(scaled_color(color, alpha_factor, intensity));
    if (current_program_)
        set_color_parameters(*current_program_, colorize_mode, intensity, ignore_global_brightness);
}

void velg_interface::set_brightness(float brightness) {
    store_brightness(brightness, std::max(1.0f, brightness));
}

// brightness_ keeps the unclamped value. With no program bound it is only stored, and
// init_fragment_programs reads it if the programs are still to be loaded.
void velg_interface::store_brightness(float brightness, float program_brightness) {
    brightness_ = brightness;
    if (program_mode_ != 0 && current_program_)
        set_loaded_parameter(*current_program_, parameter_global_brightness, program_brightness);
}

// A variant that is not loaded is skipped silently, which lets callers loop over both without
// checking.
void velg_interface::set_loaded_parameter(program_variant variant, int parameter, float value) {
    painter& gl = get_painter();
    if (gl.is_program_loaded(variant)) gl.set_program_parameter(variant, parameter, value);
}

// Moving between modes 2 and 3 unbinds and rebinds the same variant. If the variant is not loaded,
// a change of mode ends at mode 0 with no current program.
void velg_interface::bind_variant(program_variant variant, int mode) {
    if (program_mode_ != mode) disable_fragment_program();
    painter& gl = get_painter();
    if (!gl.is_program_loaded(variant)) return;
    gl.bind_program(variant);
    // Recorded only after the bind, so a nonzero mode names a variant that was really bound and
    // that disable_fragment_program must unbind.
    program_mode_ = mode;
    current_program_ = variant;
}

void velg_interface::set_color_parameters(program_variant variant, int colorize_mode, float intensity,
                                          bool ignore_global_brightness) const {
    set_loaded_parameter(variant, parameter_colorize, static_cast<float>(colorize_mode));
    set_loaded_parameter(variant, parameter_intensity, intensity);
    set_loaded_parameter(variant, parameter_ignore_global_brightness, ignore_global_brightness ? 1.0f : 0.0f);
}

}  // namespace kelm::velg
