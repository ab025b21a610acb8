#pragma once
// The toolkit program's two variants in GL, with the builds of each for a single colouring mode,
// and the settings a draw finds: the variant bound (none: fixed function) and its parameter
// values. The painter keeps the settings it was asked for apart from those GL holds and makes GL
// hold them only before a draw. The program bound then is the build for the mode asked for when
// the texture is sampled once, else the general one: a software rasteriser runs every branch of
// the general one for each pixel. GUI thread, with the GL context current.

#include <array>
#include <map>
#include <memory>
#include <optional>

#include "kelm/gl/fragment_program.h"
#include "kelm/gl/ui/velg/painter.h"

namespace kelm::velg {

struct program_settings {
    static constexpr int parameter_count = 9;
    using value = std::array<float, 3>;
    using values = std::array<std::optional<value>, parameter_count>;

    std::optional<program_variant> bound;
    std::array<values, 2> variant_values;  // a value never set is unknown

    // A draw made with either looks alike: same variant bound, same values in it.
    bool draws_like(const program_settings& other) const;
};

class gl_program_set {
public:
    bool is_loaded(program_variant variant) const { return general(variant).program.is_loaded(); }
    // Builds the general program of the variant again; its single-mode builds follow on use.
    void load(program_variant variant);
    void apply(const program_settings& wanted);
    // Others may have bound a program since the last apply.
    void forget_binding() { binding_known_ = false; }

private:
    // A program with the values GL holds for it.
    struct build {
        gl::fragment_program program;
        program_settings::values held;
    };
    struct variant_builds {
        std::unique_ptr<build> general = std::make_unique<build>();
        std::map<int, std::unique_ptr<build>> single_mode;  // by colouring mode
    };

    build& general(program_variant variant) { return *variants_[static_cast<size_t>(variant)].general; }
    const build& general(program_variant variant) const { return *variants_[static_cast<size_t>(variant)].general; }
    // The build that draws the values: one of a single colouring mode when it can.
    build& chosen(program_variant variant, const program_settings::values& values);

    std::array<variant_builds, 2> variants_;
    const build* bound_ = nullptr;
    bool binding_known_ = false;
};

}  // namespace kelm::velg
