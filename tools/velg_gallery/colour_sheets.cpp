/*
 * Builds three gallery scenes out of captions and widgets at fixed pixel positions. The table at
 * the end pairs each scene function with a name and a sheet size, and the function fills the sheet
 * it is handed. Widgets reach the sheet through one helper that inserts first and positions
 * second. The colour picker scene goes further and sends pointer events through the shared
 * velg_interface, so there the order of calls decides what is shown.
 */
#include "tools/velg_gallery/colour_sheets.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/texture.h"
#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/color_picker.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg::gallery {
namespace {

// Hands the pointer back in its own type, so a caller can go straight on with calls that only that
// widget has, such as set_manipulable on a line.
template <typename shown>
shown* place(widget& sheet, shown* made, vec2i at) {
    sheet.insert_item(made);
    made->set_position(at.x, at.y);
    return made;
}

void caption(widget& sheet, const std::string& text, vec2i at) {
    auto* made = new label(text, invalid_id);
    made->set_size(150, 16);
    place(sheet, made, at);
}

color_picker* picker(widget& sheet, const rgba& colour, vec2i at) {
    auto* made = place(sheet, new color_picker("", invalid_id), at);
    made->set_picked_color(colour);
    return made;
}

// A press, a move and a release of the left button at points of the item, in sheet pixels.
void drag_on(const item& target, vec2i from, vec2i to) {
    velg_interface& ui = velg_interface::instance();
    // The events take absolute coordinates, so the item must already stand at its final place in
    // the sheet. Equal from and to points make the gesture a click.
    const vec2i at = target.get_absolute_position();
    ui.on_mouse(at.x + from.x, at.y + from.y, mouse_button_left, mouse_press);
    ui.on_mouse(at.x + to.x, at.y + to.y, mouse_button_left, mouse_drag_move);
    ui.on_mouse(at.x + to.x, at.y + to.y, mouse_button_left, mouse_release);
}

// Both forms, a grey (no hue: the cursor at the centre), and a colour picked with the pointer on
// the disc and the value strip, shown by the button linked to the picker.
void color_picker_scene(widget& sheet) {
    caption(sheet, "extended", {10, 6});
    picker(sheet, {1, 0.5, 0, 1}, {10, 24});
    caption(sheet, "grey", {170, 6});
    picker(sheet, {0.5, 0.5, 0.5, 1}, {170, 24});
    caption(sheet, "compact", {330, 6});
    color_picker* compact = picker(sheet, {0.2, 0.4, 0.9, 1}, {330, 24});
    drag_on(*compact, {70, 186}, {70, 186});  // the form switch
    caption(sheet, "dragged, linked button", {490, 6});
    color_picker* dragged = picker(sheet, {1, 1, 1, 1}, {490, 24});
    auto* shown = place(sheet, new button("Linked", 900), {490, 24 + color_picker::extended_height + 8});
    shown->set_size(140, 24);
    // The link goes by id: 900 must match the id given to the button above. It is made before the
    // drags, so the colour changes they cause happen with the button already linked.
    dragged->set_linked_button(900, "");
    drag_on(*dragged, {70, 100}, {40, 60});   // up and left on the disc: a green-blue
    drag_on(*dragged, {120, 255}, {110, 255});  // the value strip, a little darker
}

// A 64 x 32 picture: a blue to yellow gradient with a red top-left corner, so that its flip and
// shape show.
std::shared_ptr<gl::texture> make_picture(int width, int height) {
    // Four bytes a texel and no padding between rows: 64 x 32 takes 8192 bytes.
    std::vector<uint8_t> texels(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* texel = &texels[static_cast<size_t>((y * width + x) * 4)];
            const bool corner = x < width / 4 && y < height / 4;
            // Red rises and blue falls along x, while green rises with y. At width 64, x = 32
            // gives red 127 and blue 128; the last column stops at red 251, because the division
            // is by the width and not by the last index.
            texel[0] = corner ? 255 : static_cast<uint8_t>(255 * x / width);
            texel[1] = corner ? 0 : static_cast<uint8_t>(255 * y / height);
            texel[2] = corner ? 0 : static_cast<uint8_t>(255 - 255 * x / width);
            texel[3] = 255;
        }
    auto made = std::make_shared<gl::texture_2d>(true);
    made->upload(width, height, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    return made;
}

void icon_scene(widget& sheet) {
    const std::shared_ptr<gl::texture> wide = make_picture(64, 32);
    const std::shared_ptr<gl::texture> tall = make_picture(32, 64);
    struct shown_icon {
        const char* name;
        const gl::texture* image;
        bool keep_shape;
        bool flipped;
    };
    // In a box of 110 x 70 the 2:1 picture can be at most 110 x 55 with its shape kept, and the
    // 1:2 picture 35 x 70, so the fitted cases differ visibly from the stretched one.
    const shown_icon icons[] = {
        {"no image", nullptr, false, false},    {"stretched", wide.get(), false, false},
        {"wide, fitted", wide.get(), true, false}, {"tall, fitted", tall.get(), true, false},
        {"flipped", wide.get(), true, true},
    };
    // The count must equal the rows of the table above. Columns are 125 apart and icons 110 wide;
    // the last one ends at 510 + 110 = 620, inside the scene's width of 640.
    for (int n = 0; n < 5; ++n) {
        const vec2i at{10 + n * 125, 30};
        caption(sheet, icons[n].name, {at.x, 8});
        auto* made = place(sheet, new icon("Icon", invalid_id), at);
        made->set_size(110, 70);
        made->set_texture(icons[n].image);
        made->maintain_aspect_ratio(icons[n].keep_shape);
        made->set_texture_option(icons[n].flipped);
    }
}

void line_scene(widget& sheet) {
    caption(sheet, "draggable, with grip", {10, 8});
    place(sheet, new line("", invalid_id), {10, 30})->set_manipulable(true);
    caption(sheet, "4 pixels", {10, 58});
    place(sheet, new line(180, 12, 4.0f, false, invalid_id), {10, 78});
    caption(sheet, "own colour", {10, 108});
    line* red = place(sheet, new line(180, 12, 2.0f, false, invalid_id), {10, 128});
    red->set_colors({1, 0.2, 0.2, 1}, {1, 0.2, 0.2, 1});
    caption(sheet, "vertical", {240, 8});
    // The sizes swap for the upright line: 12 wide and 130 high, ending at y = 160 in a sheet of
    // 180.
    place(sheet, new line(12, 130, 2.0f, true, invalid_id), {260, 30})->set_manipulable(true);
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. A scene that grows needs its size here raised too.
const std::vector<gallery_scene>& colour_scenes() {
    static const std::vector<gallery_scene> scenes{
        {"color_picker", {650, 400}, color_picker_scene},
        {"icon_images", {640, 120}, icon_scene},
        {"lines", {420, 180}, line_scene},
    };
    return scenes;
}

}  // namespace kelm::velg::gallery
