// The interface's side of the fragment program, read through a recording painter: building the
// variants once, the binding state machine with its unloaded and unknown cases, the colour calls
// and the brightness rule; and text drawing through its cache.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/program_mode_restorer.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Recorded calls keep their arguments as floats, so the variant is cast once here and can stand
// beside plain numbers in the expected lists.
constexpr float rectangle = float(program_variant::rectangle);

class velg_interface_program_test : public velg_painter_test {
protected:
    // The calls since the last look, and a fresh start for the next.
    std::vector<painter_call> take_calls() { return std::exchange(painter_->calls, {}); }

    // Parameter settings as (variant, parameter, value).
    static std::vector<std::vector<float>> parameters(const std::vector<painter_call>& calls) {
        // The order of the calls is kept, so a comparison with a list also checks which variant
        // and which parameter was set first. Every other call is skipped.
        std::vector<std::vector<float>> found;
        for (const painter_call& call : calls)
            if (call.name == "set_program_parameter")
                found.push_back({call.numbers[0], call.numbers[1], call.numbers[2]});
        return found;
    }
    static std::vector<std::string> names(const std::vector<painter_call>& calls) {
        std::vector<std::string> found;
        for (const painter_call& call : calls) found.push_back(call.name);
        return found;
    }
};

TEST_F(velg_interface_program_test, programs_are_built_once_with_their_start_values_and_nothing_bound) {
    // Cleared so that the build really runs. Tests that leave the flag as the fixture has it can
    // enable a mode at once and see nothing but the binding.
    painter_->programs_loaded = false;
    ui().init_fragment_programs();
    const std::vector<painter_call> calls = take_calls();
    // Each load is followed by that variant's own start values: two for the rectangle variant,
    // three for the 2D one, whose extra setting is parameter 8.
    ASSERT_EQ(names(calls), (std::vector<std::string>{"load_program", "set_program_parameter", "set_program_parameter",
                                                      "load_program", "set_program_parameter", "set_program_parameter",
                                                      "set_program_parameter"}));
    EXPECT_EQ(parameters(calls), (std::vector<std::vector<float>>{
                                     {rectangle, 2, 1}, {rectangle, 3, 1}, {texture_2d, 2, 1}, {texture_2d, 3, 1},
                                     {texture_2d, 8, 0}}));
    // Mode 0 says that nothing is bound, yet the current program already names the rectangle
    // variant. This differs from the state after an unknown mode, where the current program is
    // empty as well.
    EXPECT_EQ(ui().get_program_mode(), 0);
    EXPECT_EQ(ui().get_current_program(), program_variant::rectangle);

    // A repeated call must not touch the painter at all, not even to send the start values again.
    ui().init_fragment_programs();
    EXPECT_TRUE(take_calls().empty());
}

TEST_F(velg_interface_program_test, the_skin_start_loads_the_images_found_then_builds_the_programs) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velg_init_skin_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // "error.png" is the free image of two skin types; the loader sees every file of the table
    // that is there.
    for (const char* name : {"button_free.png", "error.png"}) std::ofstream(folder / name) << "image";
    std::vector<std::string> loaded;
    // The loader notes the file name and hands back a ready 4 x 4 image, so the text written into
    // the files is never decoded.
    ui().get_skin().set_image_loader([&](const std::string& path, int) {
        loaded.push_back(std::filesystem::path(path).filename().string());
        return std::make_unique<fixed_image>(vec2i{4, 4});
    });
    painter_->programs_loaded = false;
    ui().init_skin(folder.string());
    // Sorting takes the order in which the table is walked out of the comparison.
    std::sort(loaded.begin(), loaded.end());
    // The same file is loaded once for each skin type that names it, hence "error.png" twice.
    // Table entries without a file in the folder never reach the loader.
    EXPECT_EQ(loaded, (std::vector<std::string>{"button_free.png", "error.png", "error.png"}));
    EXPECT_NE(ui().get_skin().get_texture(17, 1, 0).image, nullptr);
    EXPECT_EQ(painter_->named("load_program").size(), 2u);
    EXPECT_EQ(ui().get_default_font(), font_description{});
    // The default font is made ready to draw before the programs, ahead of the first frame.
    const auto font = std::find_if(painter_->calls.begin(), painter_->calls.end(),
                                   [](const painter_call& call) { return call.name == "prepare_font default_font"; });
    // An assertion that stops the test, because the next lines read through the iterator.
    ASSERT_NE(font, painter_->calls.end());
    EXPECT_EQ(font->numbers, (std::vector<float>{11, 1, 0}));
    // Both sides are positions in the call list. A missing load_program would give the end
    // position and pass here; the count of two loads checked above rules that out.
    EXPECT_LT(font - painter_->calls.begin(),
              std::find_if(painter_->calls.begin(), painter_->calls.end(),
                           [](const painter_call& call) { return call.name == "load_program"; }) -
                  painter_->calls.begin());
    std::filesystem::remove_all(folder);
}

TEST_F(velg_interface_program_test, global_brightness_never_goes_below_one) {
    const struct {
        float brightness;
        float sent;
    } cases[] = {{0.4f, 1.0f}, {1.0f, 1.0f}, {1.5f, 1.5f}};
    for (const auto& c : cases) {
        // A fresh interface for each case, so the brightness is known before the programs are
        // built and no mode is left from the round before.
        velg_interface::destroy_instance();
        painter_->programs_loaded = false;
        ui().set_brightness(c.brightness);
        ui().init_fragment_programs();
        // The first setting of the build is the brightness of the rectangle variant: 0.4 goes out
        // as 1, while 1.5 goes out unchanged.
        EXPECT_EQ(parameters(take_calls())[0], (std::vector<float>{rectangle, 2, c.sent})) << c.brightness;

        ui().enable_fragment_program(2);
        take_calls();
        ui().set_brightness(c.brightness);
        // Once a mode is bound, a change of brightness goes to the bound variant alone; the
        // rectangle variant gets no setting here.
        EXPECT_EQ(parameters(take_calls()), (std::vector<std::vector<float>>{{texture_2d, 2, c.sent}}));
        // The limit applies to the value sent, not to the one stored: after 0.4 the getter still
        // gives 0.4 although the program received 1.
        EXPECT_EQ(ui().get_brightness(), c.brightness);
    }
    // With nothing bound there is no program to tell.
    ui().disable_fragment_program();
    take_calls();
    ui().set_brightness(2);
    EXPECT_TRUE(take_calls().empty());
}

TEST_F(velg_interface_program_test, modes_bind_their_variant_and_leave_the_previous_one) {
    ui().enable_fragment_program(1);
    // Nothing was bound before, so there is no unbinding ahead of the first bind.
    EXPECT_EQ(names(take_calls()), (std::vector<std::string>{"bind_program"}));
    EXPECT_EQ(ui().get_program_mode(), 1);
    EXPECT_EQ(ui().get_current_program(), program_variant::rectangle);

    ui().enable_fragment_program(2);
    std::vector<painter_call> calls = take_calls();
    // The old variant has to be unbound before the new one is bound; the two numbers below show
    // which call names which variant.
    ASSERT_EQ(names(calls), (std::vector<std::string>{"unbind_program", "bind_program"}));
    EXPECT_EQ(calls[0].numbers[0], rectangle);
    EXPECT_EQ(calls[1].numbers[0], texture_2d);
    EXPECT_EQ(ui().get_program_mode(), 2);

    // The same mode binds again without unbinding.
    ui().enable_fragment_program(2);
    EXPECT_EQ(names(take_calls()), (std::vector<std::string>{"bind_program"}));

    // Distance-field text: the 2D variant set up before it is bound again.
    ui().enable_fragment_program(3);
    calls = take_calls();
    // Modes 2 and 3 share the 2D variant, but the change of mode still unbinds it, so that the
    // three parameters are set in between.
    EXPECT_EQ(names(calls).front(), "unbind_program");
    EXPECT_EQ(names(calls).back(), "bind_program");
    EXPECT_EQ(parameters(calls),
              (std::vector<std::vector<float>>{{texture_2d, 1, 6}, {texture_2d, 6, 22}, {texture_2d, 7, 0}}));
    EXPECT_EQ(ui().get_program_mode(), 3);
    EXPECT_EQ(ui().get_current_program(), program_variant::texture_2d);

    // An unknown mode leaves nothing bound.
    ui().enable_fragment_program(7);
    calls = take_calls();
    EXPECT_EQ(names(calls), (std::vector<std::string>{"unbind_program"}));
    EXPECT_EQ(calls[0].numbers[0], texture_2d);
    EXPECT_EQ(ui().get_program_mode(), 0);
    EXPECT_EQ(ui().get_current_program(), std::nullopt);

    // Already at mode 0, so asking for 0 again gives no second unbinding.
    ui().enable_fragment_program(0);
    EXPECT_TRUE(take_calls().empty());
}

TEST_F(velg_interface_program_test, a_variant_that_did_not_load_is_never_bound) {
    painter_->programs_loaded = false;
    // The build still tries to load, but both loads fail, which leaves each mode without a variant
    // to bind.
    painter_->loads_succeed = false;
    ui().init_fragment_programs();
    take_calls();
    for (const int mode : {1, 2, 3}) {
        ui().enable_fragment_program(mode);
        // A mode that cannot be bound ends like an unknown one: mode 0 and no current program,
        // instead of reporting the mode asked for.
        EXPECT_EQ(ui().get_program_mode(), 0) << mode;
        EXPECT_EQ(ui().get_current_program(), std::nullopt) << mode;
    }
    // The colour still reaches GL; no parameter is set.
    ui().apply_color({0.5, 0.5, 0.5, 1}, 3, 1, 1, false);
    ui().apply_base_color(3, 1, 1, false);
    EXPECT_EQ(names(take_calls()), (std::vector<std::string>{"set_color", "set_color"}));
}

TEST_F(velg_interface_program_test, textures_choose_the_variant_that_samples_them) {
    // Addresses that stand for textures; the painter only compares them.
    const int rectangle_storage = 0;
    // Equal values, but separate objects with separate addresses, which is what tells the two
    // textures apart.
    const int plain_storage = 0;
    const auto* rectangle_texture = reinterpret_cast<const gl::texture*>(&rectangle_storage);
    const auto* plain_texture = reinterpret_cast<const gl::texture*>(&plain_storage);
    // The painter answers "rectangle" for this one address; the other address therefore gets the
    // 2D variant.
    painter_->rectangle_texture = rectangle_texture;

    ui().enable_fragment_program_for_texture(rectangle_texture);
    EXPECT_EQ(ui().get_program_mode(), 1);
    ui().enable_fragment_program_for_texture(plain_texture);
    EXPECT_EQ(ui().get_program_mode(), 2);
    EXPECT_EQ(ui().get_current_program(), program_variant::texture_2d);
    // A texture drawn in the distance-field set-up leaves it.
    ui().enable_fragment_program(3);
    take_calls();
    ui().enable_fragment_program_for_texture(plain_texture);
    // Going from mode 3 back to mode 2 takes one unbind and one bind, with no parameter set on the
    // way.
    EXPECT_EQ(names(take_calls()), (std::vector<std::string>{"unbind_program", "bind_program"}));
    EXPECT_EQ(ui().get_program_mode(), 2);

    // No texture means no program: the same end state as disabling.
    ui().enable_fragment_program_for_texture(nullptr);
    EXPECT_EQ(ui().get_program_mode(), 0);
    EXPECT_EQ(ui().get_current_program(), std::nullopt);
}

TEST_F(velg_interface_program_test, colour_calls_scale_the_colour_and_set_the_program) {
    ui().enable_fragment_program(2);
    take_calls();
    ui().apply_color({0.5, 0.25, 1, 0.8}, 5, 0.5f, 2, true);
    std::vector<painter_call> calls = take_calls();
    ASSERT_EQ(calls[0].name, "set_color");
    // The fourth argument scales red, green and blue, the third scales alpha: 0.5 x 2 = 1, 0.25 x
    // 2 = 0.5, 1 x 2 = 2 and 0.8 x 0.5 = 0.4. The 2 shows that the colour is not cut off at 1.
    EXPECT_EQ(calls[0].numbers, (std::vector<float>{1, 0.5f, 2, 0.4f}));
    // Only the current variant gets the parameters.
    EXPECT_EQ(parameters(calls),
              (std::vector<std::vector<float>>{{texture_2d, 1, 5}, {texture_2d, 4, 2}, {texture_2d, 5, 1}}));

    // The base colour reaches both variants, bound or not.
    for (const int mode : {2, 0}) {
        // Mode 2 leaves a current program and mode 0 leaves none; the expected calls are the same
        // for both.
        ui().enable_fragment_program(mode);
        take_calls();
        ui().apply_base_color(3, 0.5f, 0.5f, false);
        calls = take_calls();
        EXPECT_EQ(calls[0].numbers, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
        EXPECT_EQ(parameters(calls),
                  (std::vector<std::vector<float>>{{rectangle, 1, 3}, {rectangle, 4, 0.5f}, {rectangle, 5, 0},
                                                   {texture_2d, 1, 3}, {texture_2d, 4, 0.5f}, {texture_2d, 5, 0}}))
            << mode;
    }
    // With no current program only the colour is set.
    ui().apply_color({1, 1, 1, 1}, 4, 1, 1, false);
    EXPECT_EQ(names(take_calls()), (std::vector<std::string>{"set_color"}));
}

TEST_F(velg_interface_program_test, the_restorer_puts_the_mode_back_on_leaving_its_scope) {
    ui().enable_fragment_program(1);
    {
        // The mode is read when this object is made, so it has to stand before the switch. It also
        // needs a name: an unnamed temporary would restore the mode at the end of its own
        // statement.
        program_mode_restorer restorer;
        ui().enable_fragment_program(2);
        EXPECT_EQ(ui().get_program_mode(), 2);
    }
    EXPECT_EQ(ui().get_program_mode(), 1);
    EXPECT_EQ(ui().get_current_program(), program_variant::rectangle);
}

TEST_F(velg_interface_program_test, a_text_is_prepared_again_only_when_its_text_or_font_changes) {
    font_text cache;
    const font_description small{"default_font", 11, 1, false};
    const font_description large{"default_font", 20, 1, false};
    ui().draw_text(cache, 10, 20, "hello", 1, small);
    // Only the position differs from the call before, so the prepared glyphs are used again and
    // merely drawn elsewhere.
    ui().draw_text(cache, 30, 40, "hello", 1, small);
    EXPECT_EQ(painter_->named("prepare_text hello").size(), 1u);
    const std::vector<painter_call> drawn = painter_->named("draw_text hello");
    ASSERT_EQ(drawn.size(), 2u);
    // The recorded numbers are the x and y of the second call and the font size.
    EXPECT_EQ(drawn[1].numbers, (std::vector<float>{30, 40, 11}));

    // The same text in another font is not drawn with the old glyphs.
    ui().draw_text(cache, 30, 40, "hello", 1, large);
    EXPECT_EQ(painter_->named("prepare_text hello").size(), 2u);
    EXPECT_EQ(painter_->named("draw_text hello").back().numbers[2], 20);

    // Here the font stays and the text changes, the other of the two reasons to prepare again.
    ui().draw_text(cache, 30, 40, "bye", 1, large);
    EXPECT_EQ(painter_->named("prepare_text bye").size(), 1u);
    EXPECT_EQ(cache.text_, "bye");
    EXPECT_EQ(cache.font_, large);

    // An empty text prepares to nothing and draws nothing.
    painter_->calls.clear();
    ui().draw_text(cache, 0, 0, "", 1, large);
    ui().draw_text(cache, 0, 0, "", 1, large);
    // The first call differs from the cached "bye", so it prepares once; the second finds the
    // empty text cached and only sets the colour. The trailing blank is the recorder's name with
    // an empty text after it.
    EXPECT_EQ(names(painter_->calls),
              (std::vector<std::string>{"set_color", "prepare_text ", "set_color"}));
}

TEST_F(velg_interface_program_test, text_takes_the_text_colour_with_the_texture_alpha) {
    ui().enable_fragment_program(2);
    // The alpha of the text colour is multiplied by the alpha passed to draw_text: 0.5 x 0.5 =
    // 0.25. Red, green and blue go through unchanged.
    ui().set_text_color({1, 0, 0, 0.5});
    take_calls();
    font_text cache;
    ui().draw_text(cache, 0, 0, "a", 0.5f, font_description{});
    const std::vector<painter_call> calls = take_calls();
    EXPECT_EQ(calls[0].numbers, (std::vector<float>{1, 0, 0, 0.25f}));
    // Drawing text sets the same three parameters as apply_color, with 5 for parameter 1, on the
    // current variant.
    EXPECT_EQ(parameters(calls),
              (std::vector<std::vector<float>>{{texture_2d, 1, 5}, {texture_2d, 4, 1}, {texture_2d, 5, 0}}));
}

}  // namespace
}  // namespace kelm::velg::test
