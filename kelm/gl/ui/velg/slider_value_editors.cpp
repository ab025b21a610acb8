// The inline value editors of the three sliders: what each one shows, where it opens, and what a
// committed text does to the value. Opening and closing are shared (value_editor.h).

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/text_validation.h"
#include "kelm/gl/ui/velg/value_editor.h"
#include "kelm/gl/ui/velg/value_event.h"
#include "kelm/log.h"

namespace kelm::velg {
namespace {

constexpr int text_mode_number = 3;
constexpr int text_mode_number_pair = 4;
constexpr int text_mode_timecode = 6;
// Placed at the pop-up's content origin by its layout.
constexpr int placement_content_origin = 6;
constexpr int default_edit_precision = 6;

int edit_decimals(int precision) { return precision < 0 ? default_edit_precision : precision; }

// The number that starts the text; `fallback` when it does not start with one. The editor's
// label lets a decimal comma through, so it reads as a point.
double read_number(std::string text, double fallback) {
    std::replace(text.begin(), text.end(), ',', '.');
    std::istringstream stream(text);
    double number = 0;
    return stream >> number ? number : fallback;
}

// Kept in [low, high] unless the editor takes values as they are typed.
double limit_typed(double value, double low, double high, bool free) {
    if (free) return value;
    if (value >= high) return high;
    return value <= low ? low : value;
}

// The editor of a one-line slider: as wide as the slider and centred on its height.
std::unique_ptr<pop_up_widget> open_line_editor(item& owner, std::string text, int mode,
                                                const std::function<void(event&)>& on_event) {
    value_editor_settings settings;
    settings.text = std::move(text);
    settings.text_mode = mode;
    settings.font = {"default_font", owner.get_font().size, 1.0f, false};
    settings.size = {owner.get_width(), default_item_height};
    settings.placement = placement_content_origin;
    settings.min_width = owner.get_width();
    const auto centred = [&owner](vec2i editor) {
        const vec2i at = owner.get_absolute_position();
        return vec2i{at.x, at.y + owner.get_height() / 2 - editor.y / 2};
    };
    return open_value_editor_pop_up(owner, settings, centred, on_event);
}

}  // namespace

void slider::open_value_editor() {
    if (!KELM_ASSERT(edit_enable_ == false && value_editor_w_ == 0)) return;
    edit_enable_ = true;
    value_editor_w_ = open_line_editor(*this, format_fixed(value_, edit_decimals(edit_precision_)), text_mode_number,
                                       [this](event& e) { on_value_editor_event(e); });
    value_before_edit_ = value_;
}

void slider::on_value_editor_event(event& e) {
    end_value_edit(e, *this, value_editor_w_, edit_enable_,
                   [this](const std::string& text) { commit_value_editor(text); });
}

void slider::commit_value_editor(const std::string& text) {
    const double typed = read_number(text, value_);
    if (typed != value_) {
        value_ = limit_typed(typed, min_value_, max_value_, free_editor_entry_);
        update_value_text();
    }
    send_final_value_event(*this, undoable_, value_before_edit_, value_, value_ != value_before_edit_);
    value_before_edit_ = value_;
}

void slider::close_value_editor() { close_value_editor_pop_up(*this, value_editor_w_, edit_enable_); }

void slider_2d::open_value_editor() {
    if (!KELM_ASSERT(edit_enable_ == false && value_editor_w_ == 0)) return;
    edit_enable_ = true;
    value_editor_settings settings;
    settings.text = format_pair(value_, edit_decimals(edit_precision_));
    settings.text_mode = text_mode_number_pair;
    settings.fit_to_text = true;
    value_editor_w_ = open_value_editor_pop_up(
        *this, settings,
        [this](vec2i editor) {
            const vec2i at = get_absolute_position();
            const int h = get_height();
            return vec2i{at.x + std::max(0, get_width() / 2 - editor.x / 2), at.y + h / 2 + h / 5 - editor.y / 2};
        },
        [this](event& e) { on_value_editor_event(e); });
    drag_origin_ = value_;
}

void slider_2d::on_value_editor_event(event& e) {
    end_value_edit(e, *this, value_editor_w_, edit_enable_,
                   [this](const std::string& text) { commit_value_editor(text); });
}

void slider_2d::commit_value_editor(const std::string& text) {
    // "x y"; a single number sets both.
    const size_t blank = text.find(' ');
    const std::string first = blank == std::string::npos ? text : text.substr(0, blank);
    const std::string second = blank == std::string::npos ? text : text.substr(blank + 1);
    value_ = {limit_typed(read_number(first, value_[0]), min_value_[0], max_value_[0], free_editor_entry_),
              limit_typed(read_number(second, value_[1]), min_value_[1], max_value_[1], free_editor_entry_)};
    update_value_text();
    send_final_value_event(*this, undoable_, drag_origin_, value_, value_ != drag_origin_);
    drag_origin_ = value_;
}

void slider_ltc::open_value_editor() {
    if (!KELM_ASSERT(edit_enable_ == false && value_editor_w_ == 0)) return;
    edit_enable_ = true;
    value_editor_w_ = open_line_editor(*this, time_.to_timecode_string(), text_mode_timecode,
                                       [this](event& e) { on_value_editor_event(e); });
    value_before_edit_ = value_;
}

void slider_ltc::on_value_editor_event(event& e) {
    end_value_edit(e, *this, value_editor_w_, edit_enable_,
                   [this](const std::string& text) { commit_value_editor(text); });
}

void slider_ltc::commit_value_editor(const std::string& text) {
    // A leading sign moves from the current time.
    kelm::time typed = time_;
    parse_timecode(text, typed);
    const double frames = limit_typed(static_cast<double>(typed.to_frames()), min_value_, max_value_,
                                      free_editor_entry_);
    if (frames != value_) {
        value_ = frames;
        update_value_text();
    }
    send_final_value_event(*this, undoable_, value_before_edit_, value_, value_ != value_before_edit_);
    value_before_edit_ = value_;
}

}  // namespace kelm::velg
