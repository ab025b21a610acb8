#pragma once
// message_box: the toolkit's dialog, shown on the interface's pop-up stack. A modal box keeps
// the focus inside the stack until it closes. Its message, buttons and answers come with the
// widget classes.

#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

class message_box : public widget {
public:
    message_box(const std::string& title, int id, bool modal);

    int get_type() const override { return type_id::message_box; }
    bool is_modal() const { return modal_; }

private:
    bool modal_;
};

}  // namespace kelm::velg
