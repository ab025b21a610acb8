// How a container draws itself: it fades in and out, paints its background, draws its children
// inside its content rectangle (the scissor narrowed to it, so that nested containers clip
// inside their parents), then its menu bar, scroll sliders, frame, title bar with its buttons
// and its resize grip, each over the last. Children wholly outside the scissor are skipped
// before they fill anything.

#include <algorithm>
#include <optional>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/texture_drawing.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/timing/clock.h"

namespace kelm::velg {
namespace {

// A whole fade lasts this many milliseconds in either direction: 75 ms after the change, a
// container fading in is at 0.25 and one fading out is at 0.75.
constexpr float fade_ms = 300.0f;
// The single-precision tenth the background darkens by, widened.
constexpr double background_factor = static_cast<double>(0.1f);
constexpr float scroll_slider_alpha = 0.2f;

constexpr int skin_title_bar = 7;
constexpr int skin_maximise = 11;
constexpr int skin_minimise = 10;
constexpr int skin_folded = 144;
constexpr int skin_unfolded = 145;
constexpr int skin_help = 229;
constexpr int skin_resize_grip = 41;
// Unlike its neighbours, this one is not looked up as a texture here: draw_background compares it
// with skin_type_ to choose the rounded shape.
constexpr int skin_rounded_background = 207;
// The corner radius as a share of the container's width, cut to whole pixels: a width of 210 gives
// 31.5, so 31. The height plays no part in it.
constexpr double corner_share = 0.15;
constexpr int corner_segments = 10;

// Both ends count as inside, so a range from 180 to 200 takes in 21 pixel positions.
bool is_between(int value, int low, int high) {
    return value >= low && value <= high;
}

}  // namespace

void container::init_vertex_arrays() {
    // draw_background writes and draws four vertices from this list, so it must hold at least that
    // many before the first draw.
    background_array_.resize(5);
}

// Opacity is worked out from the time since the visibility change, not stepped per call, so a fade
// takes equally long at any frame rate. Minimising fades alpha_ out as hiding does, but a shown
// container still goes on to container_draw, which keeps its title bar on screen.
void container::on_draw(vec2i position, float alpha) {
    const debug_group_scope group(label_.empty() ? "container::on_draw()" : label_);
    const bool shown = is_shown();
    // A hidden container keeps drawing until alpha_ has reached zero; returning on !shown alone
    // would cut off the fade-out.
    if (!shown && alpha_ <= 0.0f) return;
    const float since_change = static_cast<float>(get_time_ms() - visibility_time_);
    if (shown && !minimised_ && alpha_ < 1.0f)
        alpha_ = std::min(1.0f, since_change / fade_ms);
    else if ((!shown || minimised_) && alpha_ > 0.0f)
        alpha_ = std::max(0.0f, 1.0f - since_change / fade_ms);
    // The title bar is widened here to at least the container's width and is not narrowed again
    // when the container shrinks.
    title_bar_size_.x = std::max(title_bar_size_.x, size_.x);
    container_draw(position, alpha);
}

// Open pop-ups take precedence: while there is one, the last box in the list is in front and the
// top containers are not consulted. With both lists empty nothing is in front.
bool container::is_front() const {
    const velg_interface& ui = velg_interface::instance();
    const std::vector<message_box*>& boxes = ui.get_pop_ups();
    if (!boxes.empty()) return boxes.back() == this;
    const std::vector<container*>& tops = ui.get_top_containers();
    return !tops.empty() && tops.back() == this;
}

// The result shares its origin with size_ and the button offsets, so hover tests can compare them
// directly, without the drawing position.
vec2i container::pointer_in_container() const {
    const vec2i pointer = velg_interface::instance().get_mouse_info().position;
    const vec2i origin = get_absolute_position();
    return {pointer.x - origin.x, pointer.y - origin.y};
}

void container::container_draw(vec2i position, float alpha) {
    if (size_.x < 1 || size_.y < 1) return;
    draw_context c;
    c.at = position;
    c.alpha = alpha;
    // The lower of the two opacities wins; they are not multiplied. A parent's 0.5 with an own
    // alpha_ of 0.8 gives 0.5, not 0.4.
    c.container_alpha = std::min(alpha, alpha_);
    // While the container is shown, its title ignores alpha_, so a minimised one keeps a readable
    // bar after its body has faded. Once hidden, title and body fade together.
    c.title_alpha = is_shown() ? alpha : c.container_alpha;
    c.front = is_front();
    c.title_height = get_title_bar_size().y;
    if (!minimised_) {
        draw_background(c);
        {
            // The clip must end with this block: its destructor puts the old scissor back, so the
            // menu bar and sliders that follow are not cut to the content rectangle.
            const content_clip clip(*this, position);
            if (!clip.is_empty()) container_draw_children(position, c.container_alpha);
        }
        // No scroll offset is added here, so the menu stays in place while the children scroll
        // beneath it.
        if (const std::shared_ptr<menu>& bar = held_menu())
            bar->draw({position.x + bar->position_.x, position.y + bar->position_.y}, c.container_alpha);
        draw_scroll_sliders(c);
    }
    draw_frame(c);
    if (title_bar_visible_) draw_title_bar(c);
    if (visible_ && resizable_ && !minimised_) draw_resize_grip(c);
}

void container::draw_background(const draw_context& c) {
    if (!title_bar_visible_ && !draw_frame_) return;
    velg_interface& ui = velg_interface::instance();
    ui.apply_base_color(colour_mode::pure_colour, 1.0f, 1.0f, false);
    const float alpha = c.container_alpha * ui.get_opacity();
    vertex_color colour = rgb_of(get_color(), alpha, background_factor);
    // Automatic colours replace the container's own colour: the front container takes the
    // interface's base colour with the background factor, any other a fixed dark grey to which no
    // factor is passed.
    if (automatic_colors_)
        colour = c.front ? rgb_of(ui.get_base_color(), alpha, background_factor) : rgb_of({0.1, 0.1, 0.1, 1.0}, alpha);
    if (skin_type_ == skin_rounded_background) {
        draw_rounded_background({c.at.x, c.at.y + title_bar_half()}, colour);
        return;
    }
    fill_colored_strip(background_array_, c.at, 0, colour);
    get_painter().draw_vertices(background_array_, 0, 4, primitive_triangle_strip);
}

void container::draw_rounded_background(vec2i top_left, const std::array<float, 4>& colour) const {
    painter& gl = get_painter();
    gl.set_color(colour);
    const auto [x, y] = top_left;
    const int w = size_.x;
    // Down to the container's bottom, as the plain background, not a whole height below the
    // title bar's middle.
    const int h = size_.y - title_bar_half();
    const int r = static_cast<int>(w * corner_share);
    // The cross of (x + r, y, w - 2r, h) and (x, y + r, w, h - 2r) with every pixel filled once,
    // as disjoint rectangles (the GL surfaces here have no stencil buffer to mask the overlap
    // with), then a quarter disc in each corner.
    gl.fill_rect(x + r, y, w - 2 * r, h);
    // Clamped for low, wide containers: with a width of 200 the radius is 30, and a height of 40
    // would otherwise give sides of 40 - 60 = -20.
    const int side = std::max(0, h - 2 * r);
    gl.fill_rect(x, y + r, r, side);
    gl.fill_rect(x + w - r, y + r, r, side);
    // Angles start at the right and run counter-clockwise as seen on screen, so the quarters go
    // top right, top left, bottom left, bottom right.
    gl.fill_arc(x + w - r, y + r, r, corner_segments, 0, 90);
    gl.fill_arc(x + r, y + r, r, corner_segments, 90, 180);
    gl.fill_arc(x + r, y + h - r, r, corner_segments, 180, 270);
    gl.fill_arc(x + w - r, y + h - r, r, corner_segments, 270, 360);
}

// Zero without a title bar, so the rounded background then starts at the container's top. Integer
// division drops the half pixel of an odd height: 25 gives 12.
int container::title_bar_half() const {
    return title_bar_visible_ ? get_title_bar_size().y / 2 : 0;
}

void container::fill_colored_strip(vertex_list<vertex_c4f_v2f>& list, vec2i position, int inset,
                                   const vertex_color& colour) const {
    const mapped_vertices<vertex_c4f_v2f> mapped(list);
    if (!mapped) return;
    // The upper half of the title bar stays outside.
    const float top = static_cast<float>(position.y) + (title_bar_visible_ ? get_title_bar_size().y / 2.0f : 0.0f);
    // The inset narrows the left and right sides but not the top or bottom. At (10, 20) with size
    // 100 by 60, a title bar of 25 and no inset, the strip runs from (10, 32.5) to (110, 80).
    put_strip(mapped.get(), float(position.x + inset), top, float(position.x + size_.x - inset),
              float(position.y + size_.y));
    paint(mapped.get(), 4, colour);
}

// Saves the scissor, then narrows it to the area left by title bar, margin and sliders. At (10,
// 20) with size 200 by 100, a margin of 5 and a title bar of 20, the corners are (11, 41) and
// (209, 119); a horizontal slider 12 high moves the bottom up to 105.
container::content_clip::content_clip(const container& owner, vec2i position) : saved_(get_painter().get_scissor()) {
    const int inset = std::min(owner.margin_, 1);
    const vec2i first{position.x + inset, position.y + owner.get_title_bar_size().y + inset};
    vec2i last{position.x + owner.size_.x - inset, position.y + owner.size_.y - inset};
    if (owner.h_scrolling_) last.y -= 2 + owner.h_scroll_slider()->get_size().y;
    if (owner.v_scrolling_) last.x -= 2 + owner.v_scroll_slider()->get_size().x;
    // An unclipped container starts from a default scissor, so its parent's clipping does not
    // limit it; any other starts from the one in force.
    const scissor_state around = owner.unclipped_ ? scissor_state{} : saved_;
    const std::optional<scissor_state> narrowed =
        velg_interface::instance().narrowed_scissor(around, first, last, owner.in_workspace_);
    // With nothing left to show, the scissor stays as it was and empty_ is not cleared, so
    // container_draw must check is_empty() before drawing children.
    if (!narrowed) return;
    empty_ = false;
    get_painter().set_scissor(*narrowed);
}

// Restores even when nothing was narrowed. Nested clips must therefore end in reverse order of
// creation, which block scope ensures.
container::content_clip::~content_clip() {
    get_painter().set_scissor(saved_);
}

void container::container_draw_children(vec2i position, float alpha) {
    if (items_.empty()) return;
    // What the scissor lets through, in this container's coordinates.
    vec2i first{0, 0};
    vec2i last = size_;
    const scissor_state scissor = get_painter().get_scissor();
    if (scissor.enabled) {
        const velg_interface& ui = velg_interface::instance();
        const int window_height = ui.get_workspace_height();
        // OpenGL counts scissor rows from the bottom, while drawing counts from the top, hence the
        // flip: with a height of 600, a scissor at y 100 and 200 high spans rows 300 to 500.
        first = ui.window_to_drawing({scissor.x, window_height - scissor.y - scissor.height}, in_workspace_);
        last = ui.window_to_drawing({scissor.x + scissor.width, window_height - scissor.y}, in_workspace_);
        first = {first.x - position.x, first.y - position.y};
        last = {last.x - position.x, last.y - position.y};
    }
    // By index: a child's drawing may not keep an iterator valid.
    for (size_t n = 0; n < items_.size(); ++n) {
        item* child = items_[n];
        if (!child->visible_) continue;
        const vec2i offset{child->position_.x + child->scroll_offset_.x, child->position_.y + child->scroll_offset_.y};
        const vec2i size = child->get_size();
        // A child that just touches the edge is still drawn: with first.y at 50, one ending at 40
        // is skipped and one ending at 50 is not.
        if (offset.x + size.x < first.x || offset.x > last.x || offset.y + size.y < first.y || offset.y > last.y)
            continue;
        // A disabled child gets half the opacity, 0.4 inside a container at 0.8, and a disabled
        // container passes the reduced value on to its own children.
        const float child_alpha = child->enabled_ ? alpha : static_cast<float>(alpha * 0.5);
        child->draw({position.x + offset.x, position.y + offset.y}, child_alpha);
    }
}

void container::draw_scroll_sliders(const draw_context& c) {
    const float alpha = c.container_alpha * scroll_slider_alpha;
    const auto draw_slider = [&](slider* bar, bool in_use, int policy) {
        // The in_use test comes first, so a slider that is not scrolling is not dereferenced.
        if (!in_use || (policy != scroll_when_needed && policy != scroll_always)) return;
        bar->draw({c.at.x + bar->position_.x, c.at.y + bar->position_.y}, alpha);
    };
    draw_slider(h_scroll_slider(), h_scrolling_, h_scroll_policy_);
    draw_slider(v_scroll_slider(), v_scrolling_, v_scroll_policy_);
}

void container::draw_frame(const draw_context& c) {
    // Two cases get a frame: a parentless container in front, in the highlight colour, and one set
    // to use its background colour, whether in front or not.
    if (!((!parent_ && c.front) || frame_in_background_color_)) return;
    velg_interface& ui = velg_interface::instance();
    const rgba& colour = frame_in_background_color_ ? get_background_color() : ui.get_highlight_color();
    const double factor = frame_in_background_color_ ? colour[3] : 0.5;
    ui.apply_base_color(colour_mode::colour_no_texture, c.alpha, 1.0f, false);
    painter& gl = get_painter();
    // Scaling by alpha_ makes the frame fade out when the container is minimised, although
    // container_draw calls this in that state too.
    gl.set_color(rgb_of(colour, factor * alpha_));
    const auto [x, y] = c.at;
    const auto [w, h] = size_;
    // The horizontal edges leave out the corners that the vertical ones already cover, so no
    // translucent pixel is blended twice: at 100 by 50 they are 98 wide.
    gl.fill_rect(x, y, 1, h);
    gl.fill_rect(x + 1, y + h - 1, w - 2, 1);
    gl.fill_rect(x + w - 1, y, 1, h);
    gl.fill_rect(x + 1, y, w - 2, 1);
    ui.apply_base_color(colour_mode::keep_white, c.alpha, 1.0f, false);
}

void container::draw_title_bar(const draw_context& c) {
    velg_interface& ui = velg_interface::instance();
    painter& gl = get_painter();
    const auto [x, y] = c.at;
    const int th = c.title_height;
    const int tw = title_bar_size_.x;
    if (!parent_ && c.front) {
        // The foreground window: dark, with a gradient from the highlight to the accent colour.
        ui.apply_base_color(colour_mode::colour_no_texture, c.container_alpha, 1.0f, false);
        gl.set_color(rgb_of(ui.get_base_color(), c.title_alpha, 0.4));
        gl.fill_rect(x, y, tw, th);
        const rgba& high = ui.get_highlight_color();
        const rgba& accent = ui.get_accent_color();
        vertex_list<vertex_c4f_v2f> gradient;
        gradient.resize(4);
        // The mapping lives until the end of this if statement, so it is gone before draw_vertices
        // uses the list.
        if (const mapped_vertices<vertex_c4f_v2f> mapped(gradient); mapped) {
            // Fading downwards with the colours' own alpha.
            vertex_c4f_v2f* v = mapped.get();
            // The gradient spans the container's width, while the dark bar beneath spans
            // title_bar_size_.x, which may be wider.
            put_strip(v, float(x), float(y), float(x + size_.x), float(y + th));
            paint(v, 1, rgb_of(high, high[3] * c.alpha, 0.8));
            paint(v + 1, 1, rgb_of(high, c.alpha, 0.8));
            paint(v + 2, 1, rgb_of(accent, accent[3] * c.alpha, 0.8));
            paint(v + 3, 1, rgb_of(accent, c.alpha, 0.8));
        }
        ui.apply_base_color(colour_mode::colour_no_texture, c.container_alpha, 1.0f, false);
        gl.draw_vertices(gradient, 0, 4, primitive_triangle_strip);
    } else if (const skin_image* image = ui.get_skin()
                                             .get_texture(skin_title_bar,
                                                          dragging_ || c.front ? skin_state_selected : skin_state_free, 0)
                                             .image) {
        const float intensity = parent_ ? 0.55f : 0.485f;
        if (flat_title_bar_) {
            ui.apply_color({0.26, 0.26, 0.26, 1.0}, colour_mode::pure_colour, c.title_alpha, 1.0f, false);
            gl.fill_rect(x, y, tw, th);
        } else {
            draw_skin_image(*image, c.at, {tw, th},
                       [&] { ui.apply_base_color(colour_mode::blend, c.title_alpha, intensity, false); });
        }
    }
    int text_x = 5;
    if (gl.is_texture_valid(more_.get().title_icon.get())) {
        // The icon is a square as high as the label, centred vertically: a side of 16 in a bar of
        // 24 leaves 4 pixels above it, and the text then starts at 26 instead of 5.
        const int side = label_size_.y;
        draw_texture_quad(*more_.get().title_icon, {x + 5, y + (th - side) / 2}, {side, side},
                     [&] { ui.apply_base_color(colour_mode::texture_only, c.title_alpha, 1.0f, false); });
        text_x = side + 10;
    }
    const int font_height = get_backend().text_height(font_);
    // The y given is the lower edge of the centred text: a bar of 24 and a font height of 14 give
    // 12 + 7 = 19 below the top.
    ui.draw_text(text_cache_.edit(), static_cast<float>(x + text_x), static_cast<float>(y + th / 2 + font_height / 2),
                 display_label_, c.title_alpha, font_);
    draw_title_buttons(c);
}

void container::draw_title_buttons(const draw_context& c) {
    struct title_button {
        bool present;
        int skin_type;
        int state;
        bool pressed;
    };
    const title_button_flags& held = title_button_pressed_;
    const title_button buttons[] = {
        {close_button_, close_skin_type_, skin_state_free, held.close},
        {maximise_button_, skin_maximise, maximised_ ? skin_state_selected : skin_state_free, held.maximise},
        {minimise_button_, skin_minimise, minimised_ ? skin_state_selected : skin_state_free, held.minimise},
        {foldable_, folded_ ? skin_folded : skin_unfolded, skin_state_free, held.fold},
        {help_button_, skin_help, skin_state_free, held.help},
    };
    // From the right end leftwards; a button without an image keeps its slot.
    int offset = scroll_bar_size_.x;
    // List order is screen order from the right. With a title bar of 200 and cells of 20, close
    // starts at 180; if there is no maximise button, minimise moves up to 160.
    for (const title_button& button : buttons) {
        if (!button.present) continue;
        draw_skin_element(c, button.skin_type, button.state, button.pressed, offset);
        offset += scroll_bar_size_.x;
    }
}

// The offset is measured from the title bar's right end to the button's left edge, so the first
// button's offset is one whole cell.
void container::draw_skin_element(const draw_context& c, int skin_type, int state, bool pressed, int offset) {
    velg_interface& ui = velg_interface::instance();
    const skin_image* image = ui.get_skin().get_texture(skin_type, state, 0).image;
    if (!image) return;
    const int left = title_bar_size_.x - offset;
    float intensity = pressed ? 0.8f : 1.0f;
    if (hovered_) {
        const vec2i pointer = pointer_in_container();
        // hovered_ does not tell which button the pointer is over, hence this test. Hovering
        // darkens: 1.0 becomes 0.8, and a pressed button goes from 0.8 to 0.6.
        if (is_between(pointer.x, left, left + scroll_bar_size_.x) && is_between(pointer.y, 0, scroll_bar_size_.y))
            intensity -= 0.2f;
    }
    draw_skin_image(*image, {c.at.x + left, c.at.y}, scroll_bar_size_,
               [&] { ui.apply_base_color(colour_mode::texture_only, c.title_alpha, intensity, false); });
}

void container::draw_resize_grip(const draw_context& c) {
    velg_interface& ui = velg_interface::instance();
    // The hover image appears as soon as the container is hovered; the extra brightness below
    // needs the pointer over the grip itself.
    const skin_image* image =
        ui.get_skin().get_texture(skin_resize_grip, hovered_ ? skin_state_hover : skin_state_free, 0).image;
    if (!image) return;
    const auto [cell_w, cell_h] = scroll_bar_size_;
    float intensity = resizing_ ? 0.8f : 0.6f;
    if (hovered_) {
        const vec2i pointer = pointer_in_container();
        // This area matches the drawn grip: in a container of 200 by 100 with cells of 20 it runs
        // from (182, 82) to (198, 98), where the 16 by 16 image lies. Change both together.
        if (is_between(pointer.x, size_.x - cell_w + 2, size_.x - 2) &&
            is_between(pointer.y, size_.y - cell_h + 2, size_.y - 2))
            intensity += 0.2f;
    }
    // In the bottom-right corner.
    const vec2i at{c.at.x + size_.x + 2 - cell_w, c.at.y + size_.y + 2 - cell_h};
    draw_skin_image(*image, at, {cell_w - 4, cell_h - 4}, [&] {
        if (resizing_)
            ui.apply_color(selected_row_red, colour_mode::blend, c.container_alpha, intensity, false);
        else
            ui.apply_base_color(colour_mode::texture_only, c.container_alpha, intensity, false);
    });
}

}  // namespace kelm::velg
