#include "tools/velg_gallery/gallery_sheet.h"

#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "kelm/gl/framebuffer.h"
#include "kelm/gl/picture.h"
#include "kelm/gl/texture.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg::gallery {
namespace {

constexpr int margin = 8;
// The smallest cell; a composite widget (a box, a dialog, tab pages) gets a cell it fits whole.
constexpr vec2i least_cell{162, 130};
constexpr int caption_height = 20;

// A texture of the picture's size in a framebuffer, bound while it lives.
class offscreen_sheet {
public:
    explicit offscreen_sheet(vec2i size) : size_(size), fb_(0, true) {
        colour_.upload(size.x, size.y, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, true);
        fb_.bind();
        fb_.attach_texture(colour_, 0, 0);
        fb_.push_viewport(0, 0, size.x, size.y);
    }
    ~offscreen_sheet() {
        fb_.pop_viewport();
        fb_.unbind();
    }
    offscreen_sheet(const offscreen_sheet&) = delete;
    offscreen_sheet& operator=(const offscreen_sheet&) = delete;

    bool save(const std::string& path) const {
        gl::picture_rgb shot;
        gl::gl_read_pixels(0, 0, size_.x, size_.y, shot, GL_RGB);
        return gl::picture::save_png(path, shot);
    }

private:
    vec2i size_;
    gl::texture_rectangle colour_{true};
    gl::framebuffer fb_;
};

label* caption(const std::string& text, vec2i at, int width) {
    auto* made = new label(text, invalid_id);
    made->set_size(width, caption_height);
    made->set_position(at.x, at.y);
    return made;
}

// A cell that clips its widget to its own rectangle.
widget* cell(item* shown, vec2i at, vec2i size) {
    auto* made = new widget("", invalid_id, true, false, true, {0, 0});
    made->set_margin(0);
    made->set_scroll_policy(scroll_never, scroll_never);
    made->set_size(size.x, size.y);
    made->insert_item(shown);
    shown->set_position(0, 0);
    made->set_position(at.x, at.y);
    return made;
}

widget* empty_sheet(const std::string& name, vec2i size) {
    auto* sheet = new widget(name, invalid_id, true, false, true, {0, 0});
    sheet->set_draw_frame(true);
    sheet->set_scroll_policy(scroll_never, scroll_never);
    sheet->set_size(size.x, size.y);
    return sheet;
}

// As large as the largest of the widgets, and never smaller than the least cell.
vec2i cell_size(const std::vector<item*>& shown) {
    vec2i size = least_cell;
    for (const item* made : shown) size = {std::max(size.x, made->get_width()), std::max(size.y, made->get_height())};
    return size;
}

widget* build_sheet(const std::string& name, const widget_maker& make) {
    std::vector<item*> shown;
    for (const widget_state state : all_states) shown.push_back(make(state));
    const vec2i inner = cell_size(shown);
    const int pitch = inner.x + margin;
    const int columns = static_cast<int>(all_states.size());
    widget* sheet = empty_sheet(name, {margin * 2 + pitch * columns, margin * 2 + caption_height * 2 + inner.y});
    sheet->insert_item(caption(name, {margin, margin}, inner.x));
    for (size_t n = 0; n < all_states.size(); ++n) {
        const int x = margin + static_cast<int>(n) * pitch;
        sheet->insert_item(caption(state_name(all_states[n]), {x, margin + caption_height}, inner.x));
        sheet->insert_item(cell(shown[n], {x, margin + caption_height * 2}, inner));
    }
    return sheet;
}

// Ends what a sheet leaves open for its picture, so that the next one starts from a still
// interface: a button still held (a drag in progress) is released where the pointer is, the open
// pop-up closes, and the events all this queued (and those queued while drawing) run.
void settle(velg_interface& ui) {
    const mouse_info pointer = ui.get_mouse_info();
    if (pointer.action == mouse_press || pointer.action == mouse_double_click || pointer.action == mouse_drag_move)
        ui.on_mouse(pointer.position.x, pointer.position.y, pointer.button, mouse_release);
    ui.set_active_popup(nullptr);
    ui.process_events();
}

// Registers the sheet at the origin of a workspace of its size, lets `fill` finish it, draws one
// frame into the picture and takes the sheet away again.
bool draw_and_save(widget* sheet, const std::string& name, const scene_builder& fill, const std::string& folder) {
    velg_interface& ui = velg_interface::instance();
    const vec2i size = sheet->get_size();
    ui.set_workspace_size(size.x, size.y);
    ui.add_top_container(sheet);
    sheet->set_position(0, 0);
    if (fill) fill(*sheet);
    // Built by code rather than by an input entry, which would have run what the building queued.
    ui.process_events();
    const offscreen_sheet target(size);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ui.draw();
    const bool saved = target.save((std::filesystem::path(folder) / (name + ".png")).string());
    settle(ui);
    ui.remove_top_container(sheet, true);
    return saved;
}

}  // namespace

const char* state_name(widget_state state) {
    switch (state) {
        case widget_state::free:
            return "free";
        case widget_state::hover:
            return "hover";
        case widget_state::pressed:
            return "pressed";
        case widget_state::on:
            return "on";
        case widget_state::disabled:
            return "disabled";
    }
    return "";
}

bool draw_sheet(const std::string& name, const widget_maker& make, const std::string& folder) {
    return draw_and_save(build_sheet(name, make), name, nullptr, folder);
}

bool draw_scene(const std::string& name, vec2i size, const scene_builder& build, const std::string& folder) {
    return draw_and_save(empty_sheet(name, size), name, build, folder);
}

}  // namespace kelm::velg::gallery
