// The shortcuts over every top container: F3 brings the windows back into the part of the
// workspace the window shows, whatever the zoom and pan; the screenshots draw each window at the
// origin into a file whose name cannot leave the screenshot folder.

#include <filesystem>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/screenshot_name.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::velg::test {
namespace {

namespace fs = std::filesystem;

class workspace_shortcuts_test : public velg_painter_test {
protected:
    void SetUp() override {
        velg_painter_test::SetUp();
        ui().set_workspace_size(800, 600);
    }

    widget* add_window(const std::string& label, int id, vec2i at, vec2i size) {
        auto* window = new widget(label, id, true, true, false, {0, 0});
        ui().add_top_container(window);
        window->set_size(size.x, size.y);
        window->set_position(at.x, at.y);
        return window;
    }
    // The paths the painter was asked to write, in order.
    std::vector<std::string> saved_paths() const {
        std::vector<std::string> paths;
        const std::string prefix = "save_offscreen_png ";
        for (const painter_call& call : painter_->calls)
            if (call.name.starts_with(prefix)) paths.push_back(call.name.substr(prefix.size()));
        return paths;
    }
};

TEST_F(workspace_shortcuts_test, f3_keeps_the_origin_as_top_left_limit_and_follows_zoom_and_pan_for_the_far_edges) {
    struct view_case {
        const char* name;
        float zoom;
        vec2i pan;
        vec2i at;
        vec2i size;
        vec2i expected;
    };
    const view_case cases[] = {
        {"half off the left and top", 1.0f, {0, 0}, {-40, -5}, {100, 50}, {0, 0}},
        {"inside stays", 1.0f, {0, 0}, {300, 200}, {100, 50}, {300, 200}},
        {"off the right and bottom", 1.0f, {0, 0}, {750, 580}, {100, 50}, {700, 550}},
        // Zoom 2 shows x from 200 to 600: the right limit is W/2 + W/4.
        {"zoomed in", 2.0f, {0, 0}, {550, 400}, {100, 50}, {500, 400}},
        // A pan to the right shows less of the right side of the workspace.
        {"panned", 1.0f, {50, 30}, {720, 540}, {100, 50}, {650, 520}},
        {"taller than the view", 1.0f, {0, 0}, {10, 20}, {100, 700}, {10, -100}},
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.name);
        ui().set_zoom(c.zoom);
        ui().set_pan(c.pan.x, c.pan.y);
        widget* window = add_window("w", 1, c.at, c.size);
        window->set_placement(placement_layout);
        ui().bring_containers_into_view(false);
        EXPECT_EQ(window->get_position(), c.expected);
        EXPECT_EQ(window->get_placement(), placement_absolute);
        ui().remove_top_container(window, true);
    }
}

TEST_F(workspace_shortcuts_test, a_label_becomes_a_file_name_that_stays_in_its_folder) {
    const std::pair<std::string, std::string> cases[] = {
        {"Tools / Main", "Tools___Main"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"line\nbreak\\tab\t", "line_break_tab_"},
        {"Grüße-2.0_x", "Gr__e-2.0_x"},
        {"", ""},
    };
    for (const auto& [label, expected] : cases) EXPECT_EQ(clean_file_name_part(label), expected) << label;
}

TEST_F(workspace_shortcuts_test, screenshots_draw_each_labelled_window_at_the_origin_and_put_it_back) {
    kelm::test::temp_dir folder;
    const fs::path start = fs::current_path();
    fs::current_path(folder.path());

    widget* unnamed = add_window("", 1, {10, 10}, {100, 50});
    widget* hidden = add_window("../a/b\nc d", 2, {40, 60}, {120, 80});
    hidden->set_visible(false);
    widget* front = add_window("Tools / Main", 3, {200, 100}, {150, 90});
    front->set_alpha(0.25f);
    ui().take_screenshots(false);
    EXPECT_TRUE(fs::is_directory(folder.file("screenshots")));
    EXPECT_EQ(saved_paths(), (std::vector<std::string>{"screenshots/_Tools___Main.png"}));
    const std::vector<painter_call> sizes = painter_->named("save_offscreen_png screenshots/_Tools___Main.png");
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].numbers, (std::vector<float>{150, 90}));
    EXPECT_EQ(front->get_position(), (vec2i{200, 100}));
    EXPECT_EQ(front->get_alpha(), 1.0f);

    // The window was drawn at the origin between the start and the end of the image.
    bool drawn_at_origin = false;
    bool inside = false;
    for (const painter_call& call : painter_->calls) {
        if (call.name.starts_with("save_offscreen_png")) inside = true;
        if (call.name == "end_offscreen") inside = false;
        if (inside && call.name == "fill_rect" && call.numbers[0] == 0 && call.numbers[1] == 0) drawn_at_origin = true;
    }
    EXPECT_TRUE(drawn_at_origin);

    painter_->calls.clear();
    ui().take_screenshots(true);
    // The empty label is passed over; the hidden one is shown for its picture and hidden again.
    EXPECT_EQ(saved_paths(),
              (std::vector<std::string>{"screenshots/_.._a_b_c_d.png", "screenshots/_Tools___Main.png"}));
    EXPECT_FALSE(hidden->is_visible());
    EXPECT_EQ(hidden->get_position(), (vec2i{40, 60}));
    EXPECT_EQ(unnamed->get_position(), (vec2i{10, 10}));
    // Lighting, depth test and blending are set for the pictures and come back as they were.
    EXPECT_FALSE(painter_->is_enabled(capability::depth_test));
    EXPECT_FALSE(painter_->is_enabled(capability::blend));
    EXPECT_EQ(ui().get_program_mode(), 0);
    fs::current_path(start);
}

TEST_F(workspace_shortcuts_test, no_window_makes_the_folder_and_writes_nothing) {
    kelm::test::temp_dir folder;
    const fs::path start = fs::current_path();
    fs::current_path(folder.path());
    ui().take_screenshots(false);
    ui().take_screenshots(true);
    EXPECT_TRUE(fs::is_directory(folder.file("screenshots")));
    EXPECT_TRUE(saved_paths().empty());
    fs::current_path(start);
}

}  // namespace
}  // namespace kelm::velg::test
