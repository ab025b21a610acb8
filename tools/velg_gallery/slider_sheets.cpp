/*
 * Pairs sheet names with functions that each build one slider-like widget in a requested state. A
 * maker allocates the widget, gives it its size and sample values, puts it in the state through
 * stage and returns the raw pointer, keeping no copy. The list is built once, but widgets come
 * into being only when a maker is called, so each call yields a fresh one.
 */
#include "tools/velg_gallery/slider_sheets.h"

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/pan_zoom_slider.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/time_bar_widget.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg::gallery {
namespace {

// The size is a named parameter ahead of the pack because a braced {140, 16} converts to vec2i but
// could not be deduced as a pack argument. The pack goes unchanged to the widget's constructor.
template <typename shown, typename... arguments>
staged<shown>* staged_in(widget_state state, vec2i size, arguments&&... args) {
    auto* made = new staged<shown>(std::forward<arguments>(args)...);
    made->set_size(size.x, size.y);
    made->stage(state);
    return made;
}

// A slider with its value editor open over it. Only one pop-up is active at a time, so each one
// opens its editor in the frame that draws it and draws the editor itself, over its own cell.
template <typename shown>
class editing : public staged<shown> {
public:
    using staged<shown>::staged;
    // The slider is drawn first so that the editor lands on top. The editor is fetched only after
    // the open call, so the frame that opens it also draws it, at the editor's own position.
    void draw(vec2i position, float alpha) override {
        staged<shown>::draw(position, alpha);
        if (!this->is_value_editor_open()) this->open_value_editor();
        if (pop_up_widget* editor = this->get_value_editor()) editor->draw(editor->get_position(), alpha);
    }
};

// Needed beside staged_in, which wraps its type in staged itself and so would never create the
// drawing override.
template <typename shown, typename... arguments>
editing<shown>* editing_in(widget_state state, vec2i size, arguments&&... args) {
    auto* made = new editing<shown>(std::forward<arguments>(args)...);
    made->set_size(size.x, size.y);
    made->stage(state);
    return made;
}

kelm::time frames(int64_t count) {
    kelm::time made;
    made.set_frames(count);
    return made;
}

item* make_range(widget_state state) {
    auto* range = new staged<pan_zoom_slider>(1, 0.25, 0.6, 0.0, 1.0);
    range->set_size(150, 14);
    // Marker 1 has equal ends, a single point, while marker 2 spans a stretch. Both lie outside
    // the 0.25 to 0.6 window.
    range->set_marker(1, {0.1, 0.1, true, {1, 0.2, 0.2, 1}});
    range->set_marker(2, {0.7, 0.85, true, {0.2, 0.6, 1, 1}});
    // The pointer over the low knob while hovered, over the window while pressed.
    if (state == widget_state::hover) range->mouse_in({40, 7});
    // As a share of the 150 width, x = 70 is about 0.47, inside the window; the hover's 40 is
    // about 0.27, close to the low end at 0.25.
    if (state == widget_state::pressed) range->mouse_in({70, 7});
    range->stage(state);
    return range;
}

item* make_time_bar(widget_state state) {
    auto* bar = new staged<time_bar_widget>(1);
    bar->set_size(160, 40);
    bar->set_max_time_frame(frames(3000));
    // A third of the 3000 maximum, well apart from the reference at 2100.
    bar->set_current_time(frames(1000));
    // The reference label shown at full strength when on.
    bar->set_reference_time(frames(2100));
    bar->set_show_reference_time(state == widget_state::on);
    bar->set_reference_time_alpha(state == widget_state::on ? 1.0f : 0.0f);
    bar->stage(state);
    return bar;
}

// A window whose content is taller than it: its vertical scroll bar shows its knob.
item* make_scroll_bar(widget_state state) {
    auto* box = new staged<widget>("", invalid_id, true, false, true, vec2i{0, 0});
    box->set_scroll_policy(scroll_never, scroll_when_needed);
    box->set_size(120, 110);
    auto* content = new label("Scrolled content", invalid_id);
    content->set_size(90, 300);
    box->insert_item(content);
    box->stage(state);
    // Lays out the 300-high content in the 110-high box before the bar is requested; the second
    // pass follows the change of value.
    box->update_size();
    if (slider* bar = box->get_vertical_scroll_slider()) bar->set_value(0.3);
    box->update_size();
    return box;
}

item* make_vertical(widget_state state) {
    auto* bar = new staged<slider>("Level", 1, 0.65, 0.0, 1.0);
    // Set before the size and the state, which staged_in would have applied first.
    bar->set_vertical(true);
    bar->set_size(18, 110);
    bar->stage(state);
    return bar;
}

item* make_value_bar(widget_state state) {
    auto* bar = staged_in<slider>(state, {140, 18}, "Fill", 1, 0.55, 0.0, 1.0);
    bar->set_skin_type(skin_value_bar);
    // The skin changes after staged_in has sized the bar, so the size is given again.
    bar->set_size(140, 18);
    return bar;
}

}  // namespace

const std::vector<std::pair<std::string, widget_maker>>& slider_sheets() {
    // Initialized on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<std::pair<std::string, widget_maker>> sheets{
        {"slider", [](widget_state s) { return staged_in<slider>(s, {140, 16}, "Slider", 1, 0.4, 0.0, 1.0); }},
        {"slider_vertical", make_vertical},
        {"slider_value_bar", make_value_bar},
        {"slider_scroll_bar", make_scroll_bar},
        {"slider_ltc", [](widget_state s) { return staged_in<slider_ltc>(s, {140, 20}, "Level", 1, 1234, 0, 3000); }},
        {"slider_2d",
         [](widget_state s) {
             return staged_in<slider_2d>(s, {100, 100}, "Position", 1, value_pair{0.3, 0.7}, value_pair{0, 0},
                                         value_pair{1, 1});
         }},
        {"pan_zoom_slider", make_range},
        {"time_bar_widget", make_time_bar},
        {"slider_editor",
         [](widget_state s) { return editing_in<slider>(s, {140, 16}, "Slider", 1, 0.4, 0.0, 1.0); }},
        {"slider_2d_editor",
         [](widget_state s) {
             return editing_in<slider_2d>(s, {140, 60}, "Position", 1, value_pair{0.3, 0.7}, value_pair{0, 0},
                                          value_pair{1, 1});
         }},
        {"slider_ltc_editor",
         [](widget_state s) { return editing_in<slider_ltc>(s, {140, 20}, "Level", 1, 1234, 0, 3000); }},
    };
    return sheets;
}

}  // namespace kelm::velg::gallery
