// The frame pass: once per frame the interface delivers the queued events, then draws the top
// containers by layer, the message boxes over a dimmed backdrop while a modal one is up, the
// open pop-up, the tooltip, the icon of a running drag and a darkening overlay when the
// interface brightness is below 1. It leaves the GL state it touches as it found it (lighting
// and multisampling aside) and no program bound. GL is reached only through the painter.

#include <algorithm>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/painter.h"
#include "kelm/gl/ui/velg/painter_state_keepers.h"
#include "kelm/gl/ui/velg/texture_drawing.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log.h"
#include "kelm/timing/clock.h"

namespace kelm::velg {
namespace {

// The backdrop behind a modal box darkens by a tenth per frame down to 0.3 of the brightness.
constexpr float backdrop_fade_step = 0.1f;
constexpr float backdrop_fade_limit = 0.7f;

// The tooltip shows once the pointer has rested this long, this far below it.
constexpr double tooltip_rest_ms = 500.0;
constexpr int tooltip_drop = 20;
constexpr int skin_tooltip_text = 15;

// Top containers of other layers are never drawn.
constexpr int drawn_layers = 3;

// Closing a box only ends its wait for an answer and hides it; it leaves the stack here. A box
// hidden any other way (its close button, Escape, an event) is closed too: kept, a hidden modal
// box would hold the modal state with nothing left to answer.
bool is_closed_and_faded(const message_box& box) {
    return (!box.is_awaiting_answer() || !box.is_visible()) && box.get_alpha() <= 0.0f;
}

}  // namespace

void velg_interface::push_projection(int width, int height, bool workspace) {
    projection view{width, height, scale_, centre_offset_};
    if (workspace) {
        view.scale = static_cast<double>(zoom_) * scale_;
        view.offset = {centre_offset_.x + pan_.x, centre_offset_.y + pan_.y};
    }
    get_painter().push_projection(view);
}

std::optional<scissor_state> velg_interface::narrowed_scissor(const scissor_state& around, vec2i first, vec2i last,
                                                              bool in_workspace) const {
    const scissor_state within = around.enabled ? around : scissor_state{0, 0, workspace_width_, workspace_height_};
    const vec2i top_left = item_to_window(first, in_workspace);
    const vec2i bottom_right = item_to_window(last, in_workspace);
    // Scissor rectangles count from the bottom of the window.
    const int left = std::max(within.x, top_left.x);
    const int bottom = std::max(within.y, workspace_height_ - bottom_right.y);
    const int right = std::min(within.x + within.width, bottom_right.x);
    const int top = std::min(within.y + within.height, workspace_height_ - top_left.y);
    if (right <= left || top <= bottom) return std::nullopt;
    return scissor_state{left, bottom, right - left, top - bottom, true};
}

void velg_interface::draw() {
    check_gui_thread();
    painter& gl = get_painter();
    const color_keeper color;
    ++frame_count_;
    if (!KELM_ASSERT(internal_events_.empty())) internal_events_.clear();
    process_events();
    gl.begin_batching();
    gl.set_enabled(capability::lighting, false);
    apply_multisampling();
    const capability_keeper depth_test(capability::depth_test);
    const capability_keeper blend(capability::blend);
    const blend_function_keeper blend_function;
    gl.set_enabled(capability::depth_test, false);
    gl.set_enabled(capability::blend, true);
    gl.set_blend_function({blend_src_alpha, blend_one_minus_src_alpha});

    enable_fragment_program(2);
    apply_base_color(colour_mode::blend, 1.0f, 1.0f, false);

    const float brightness = brightness_;
    if (step_backdrop_fade()) {
        // The one place the program darkens: everywhere else it only brightens.
        const float dimmed = (1.0f - backdrop_fade_) * brightness;
        store_brightness(dimmed, dimmed);
    }
    gl.flush_deferred_deletions();
    push_projection(workspace_width_, workspace_height_, true);
    draw_top_containers();
    draw_boxes_below_top();
    set_brightness(brightness);
    draw_top_box();
    if (active_pop_up_ && active_pop_up_->is_in_workspace())
        active_pop_up_->draw(active_pop_up_->get_position(), 1.0f);
    draw_tooltip();
    draw_drag_icon();
    if (active_pop_up_) {
        // Outside the workspace, an open pop-up keeps its size on the screen whatever the zoom.
        gl.pop_projection();
        push_projection(workspace_width_, workspace_height_, false);
        if (!active_pop_up_->is_in_workspace()) active_pop_up_->draw(active_pop_up_->get_position(), 1.0f);
    }
    disable_fragment_program();
    if (brightness_ < 1.0f) {
        gl.set_color({0.0f, 0.0f, 0.0f, 1.0f - brightness_});
        gl.fill_rect(0.0f, 0.0f, static_cast<float>(workspace_width_), static_cast<float>(workspace_height_));
    }
    gl.pop_projection();
    gl.end_batching();
    first_frame_ = false;
}

void velg_interface::apply_multisampling() {
    painter& gl = get_painter();
    if (multisample_ && !applied_multisample_)
        gl.set_enabled(capability::multisample, true);
    else if (first_frame_)
        gl.set_enabled(capability::multisample, multisample_);
    else if (!multisample_ && applied_multisample_)
        gl.set_enabled(capability::multisample, false);
    applied_multisample_ = multisample_;
}

bool velg_interface::step_backdrop_fade() {
    if (modal_) {
        if (backdrop_fade_ < backdrop_fade_limit) backdrop_fade_ += backdrop_fade_step;
    } else {
        if (backdrop_fade_ <= 0.0f) return false;
        backdrop_fade_ -= backdrop_fade_step;
    }
    // The single-precision steps overshoot both ends; the backdrop must never flash brighter
    // than the interface on the last frame of its fade.
    backdrop_fade_ = std::clamp(backdrop_fade_, 0.0f, backdrop_fade_limit);
    return true;
}

void velg_interface::draw_top_containers() {
    for (int layer = 0; layer < drawn_layers; ++layer) {
        // By index: a drawing step may not keep an iterator valid.
        for (size_t n = 0; n < top_containers_.size(); ++n) {
            container* top = top_containers_[n];
            if (top->get_layer() == layer) top->draw(top->get_position(), 1.0f);
        }
    }
}

void velg_interface::draw_boxes_below_top() {
    for (size_t n = 0; n + (modal_ ? 1 : 0) < pop_ups_.size();) {
        message_box* box = pop_ups_[n];
        if (is_closed_and_faded(*box)) {
            remove_pop_up(box, true);
            continue;
        }
        box->draw(box->get_position(), 1.0f);
        ++n;
    }
}

void velg_interface::draw_top_box() {
    if (!modal_ || pop_ups_.empty()) return;
    message_box* top = pop_ups_.back();
    if (is_closed_and_faded(*top))
        remove_pop_up(top, true);
    else
        top->draw(top->get_position(), 1.0f);
}

void velg_interface::draw_tooltip() {
    if (!tooltip_widget_) build_tooltip();
    widget& tip = *tooltip_widget_;
    if (alt_down_ || static_cast<double>(get_time_ms()) - last_move_time_ > tooltip_rest_ms) {
        if (!tooltip_shown_) show_tooltip_for(get_item_under_mouse({false, true, true}));
        // A press or a release hides it until the pointer moves again.
        if (mouse_info_.action != mouse_hover_move) tip.hide();
    } else {
        tip.hide();
    }
    tip.draw(tip.get_position(), 1.0f);
}

void velg_interface::build_tooltip() {
    tooltip_widget_ = std::make_unique<widget>(" ", invalid_id, true, false, true, vec2i{0, 0});
    widget& tip = *tooltip_widget_;
    tip.set_spacing(0);
    tip.set_margin(0);
    tip.update_size();
    auto* text = new label("tooltip label", invalid_id);
    text->set_alignment(1, 0);
    text->set_skin_type(skin_tooltip_text);
    text->set_auto_size(true);
    text->set_text_mode(text_mode_multi_line);
    tip.insert_item(text);
    tip.insert_item(new icon("tooltip icon", invalid_id));
    tip.hide();
    last_move_time_ = static_cast<double>(get_time_ms());
}

void velg_interface::show_tooltip_for(const item* target) {
    widget& tip = *tooltip_widget_;
    std::shared_ptr<gl::texture> image;
    vec2i image_size;
    std::string text;
    if (target) {
        image = target->get_ui_texture();
        image_size = target->get_ui_texture_size();
        text = target->get_tooltip();
    }
    const bool has_image = get_painter().is_texture_valid(image.get());
    if (item* text_label = tip.get_item_at_index_of_type(0, type_id::label)) {
        text_label->set_label(text);
        text_label->set_visible(!text.empty());
    }
    if (auto* picture = static_cast<icon*>(tip.get_item_at_index_of_type(1, type_id::icon))) {
        // The icon takes the image's own size unless the item names the size to show it at.
        picture->set_texture(has_image ? image.get() : nullptr, true);
        if (has_image && image_size != vec2i{0, 0}) picture->set_size(image_size.x, image_size.y);
        picture->set_visible(has_image);
    }
    if (has_image || !text.empty()) {
        // Below the pointer, pushed left and up to stay inside the workspace.
        const vec2i pointer = mouse_info_.position;
        const vec2i size = tip.get_size();
        vec2i at{pointer.x, pointer.y + tooltip_drop};
        if (at.x + size.x > workspace_width_) at.x = workspace_width_ - size.x;
        if (at.y + size.y > workspace_height_) at.y = workspace_height_ - size.y;
        tip.set_position(at.x, at.y);
        tip.show();
    }
    tooltip_shown_ = true;
}

void velg_interface::draw_drag_icon() {
    if (!drag_active_) return;
    const skin_lookup icon =
        skin_.get_texture(drag_data_.icon_skin_type, drop_accepted_ ? skin_state_selected : skin_state_free, 0);
    if (!icon.image) return;
    // The icon hangs to the left of the pointer, in the pass's own colour: the last item drawn
    // (a list row, say) may have left a plain colour mode that would paint it as a solid block.
    const vec2i size = icon.image->size();
    draw_skin_image(*icon.image, {mouse_info_.position.x - size.x - 4, mouse_info_.position.y}, size,
                    [this] { apply_base_color(colour_mode::blend, 1.0f, 1.0f, false); });
}

}  // namespace kelm::velg
