#pragma once
// check_box: an item with a tick, drawn from its skin images. Its state is not part of the
// widget state text form.

#include <string>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

class check_box : public item {
public:
    check_box(const std::string& label, int id, bool ticked);

    int get_type() const override { return type_id::check_box; }

    bool is_ticked() const { return ticked_; }
    void set_ticked(bool ticked) { ticked_ = ticked; }
    // A left release after a press that is still over the box flips it.
    bool mouse_event(const mouse_info& info) override;
    // Kind 12 with the ticked state.
    void send_value_event();

private:
    bool ticked_;
};

}  // namespace kelm::velg
