#include "kelm/gl/ui/velg/contextual_menu.h"

namespace kelm::velg {

contextual_menu::contextual_menu(const std::string& label, int id, item* owner) : pop_up_widget(label, id, owner) {
    unclipped_ = true;
    margin_ = 0;
    spacing_ = 0;
    items_w_ = new widget("", invalid_id, true, false, true, {0, 0});
    items_w_->set_draw_frame(true);
    items_w_->set_position(0, 0);
    items_w_->set_accept_all_buttons(false);
    insert_item(items_w_);
}

contextual_menu::~contextual_menu() {
    entries_.clear();
    items_w_ = nullptr;
    clear(false);
}

}  // namespace kelm::velg
