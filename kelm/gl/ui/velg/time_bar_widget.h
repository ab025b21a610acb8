#pragma once
// time_bar_widget: a time ruler from 0 to its time frame, with tick marks and timecode labels,
// the current time and a fading reference time. It draws without vertex lists.

#include <cstdint>
#include <optional>
#include <vector>

#include "kelm/gl/ui/velg/font_text.h"
#include "kelm/gl/ui/velg/item.h"
#include "kelm/timing/time.h"

namespace kelm::velg {

// The ruler's division: frames and pixels from one major tick to the next.
struct ruler_step {
    int64_t frames = 0;
    double pixels = 0;
};

class time_bar_widget : public item {
public:
    explicit time_bar_widget(int id);

    int get_type() const override { return type_id::time_bar_widget; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    const kelm::time& get_current_time() const { return current_time_; }
    void set_current_time(const kelm::time& value) { current_time_ = value; }
    const kelm::time& get_reference_time() const { return reference_time_; }
    void set_reference_time(const kelm::time& value) { reference_time_ = value; }
    const kelm::time& get_max_time_frame() const { return max_time_frame_; }
    void set_max_time_frame(const kelm::time& value) { max_time_frame_ = value; }
    int get_division_interval() const { return division_interval_; }
    int get_min_division_interval() const { return min_division_interval_; }
    bool shows_reference_time() const { return show_reference_time_; }
    void set_show_reference_time(bool shown) { show_reference_time_ = shown; }
    float get_reference_time_alpha() const { return reference_time_alpha_; }
    void set_reference_time_alpha(float alpha) { reference_time_alpha_ = alpha; }

    // The division for the current width and time frame: the frames that the division interval
    // covers, rounded down to a readable timecode step (at least 4 frames) and doubled once when
    // its ticks would stand closer than the minimum interval. None for a bar without width or
    // without frames, which shows no scale.
    std::optional<ruler_step> get_ruler_step() const;

    // A value event addressed to the bar sets the current time, in frames at the default rate.
    void process_event(const event& e) override;
    // Kind 12 with the current time in frames; `final` marks the end of a change.
    void send_time_event(bool final);

    // A drag moves the current time by the frames its pixels stand for, from the time at the
    // press; a double-click sets the time under the pointer. Every button counts.
    bool mouse_event(const mouse_info& info) override;

    // The ruler, the current-time marker and the reference label fading in or out by a tenth per
    // frame; a bar without width or frames draws its background alone.
    void draw(vec2i position, float alpha) override;

protected:
    kelm::time current_time_;
    kelm::time reference_time_;
    kelm::time max_time_frame_;
    // Pixels between major divisions, and the fewest the ruler allows.
    int division_interval_ = 160;
    int min_division_interval_ = 80;
    bool show_reference_time_ = false;
    float reference_time_alpha_ = 0;
    rgba current_time_color_{1, 0, 0, 1};
    bool show_current_time_ = true;
    // One prepared label per drawn tick; only grows.
    std::vector<font_text> tick_text_caches_;

private:
    void draw_ticks(vec2i position, float alpha, const ruler_step& step);
    void draw_current_time(vec2i position, float alpha, int64_t frame_count);
    void draw_reference_time(vec2i position, float alpha, int64_t frame_count);
};

}  // namespace kelm::velg
