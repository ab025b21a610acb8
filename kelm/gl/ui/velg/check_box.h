#pragma once
// check_box: an item with a tick, drawn as the check square of its skin image at its left end,
// as wide as the item is high, followed by its caption. Its state is not part of the widget
// state text form.

#include <string>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

class check_box : public item {
public:
    check_box(const std::string& label, int id, bool ticked);

    int get_type() const override { return type_id::check_box; }

    bool is_checked() const { return ticked_; }
    // From code: no event.
    void set_ticked(bool ticked) { ticked_ = ticked; }
    // A left release after a press that is still over the box flips it.
    bool mouse_event(const mouse_info& info) override;
    // Kind 12 with the ticked state.
    void send_value_event();
    // Kind 12 addressed to the box sets the tick from the event's flag.
    void process_event(const event& e) override;
    // Fits the caption into the room right of the check square.
    void update_display() override;

protected:
    // The caption beside a square as wide as the box is high; the height is kept.
    void compute_size() override;
    void on_draw(vec2i position, float alpha) override;

private:
    bool ticked_;
};

}  // namespace kelm::velg
