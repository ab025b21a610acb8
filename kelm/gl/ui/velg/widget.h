#pragma once
// widget: the container that windows and dialogs derive from. It sizes its minimum to its title
// bar and keeps the item on whose behalf it is shown (keys climb from a widget to its owner).

#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/item_watch_list.h"

namespace kelm::velg {

class button;
class combo;
class label;
class toggle;

class widget : public container {
public:
    widget(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position);

    int get_type() const override { return type_id::widget; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;
    // A null item is ignored without an assertion.
    void insert_item(item* child) override;
    // A copy of the prepared item as a new child; the caller keeps its template.
    void insert_button(const button& prepared);
    void insert_label(const label& prepared);
    // A copy of a closed combo: the drop-down is not copied.
    void insert_combo(const combo& prepared);
    void insert_toggle(const toggle& prepared);

    // Null once the owner has died.
    item* get_owner() const { return owner_ ? owner_->at(0) : nullptr; }
    void set_owner(item* owner) { owner_ = std::make_unique<item_watch_list>(std::vector<item*>{owner}); }

private:
    // Not owning: the owner may die first.
    std::unique_ptr<item_watch_list> owner_;
};

// pop_up_widget: a widget opened by an item (a drop-down list, a contextual menu, an in-place
// editor); the focus rules climb from the pop-up to that item.
class pop_up_widget : public widget {
public:
    // Empty label, no id, visible, no title bar, fixed, at (0, 0).
    explicit pop_up_widget(item* owner) : pop_up_widget("", invalid_id, owner) {}
    // Visible, no title bar, fixed, at (0, 0).
    pop_up_widget(const std::string& label, int id, item* owner);

    int get_type() const override { return type_id::pop_up_widget; }
    // The container rule, then the owner loses the focus too (and its ancestors with it).
    bool focus_out(item* gaining) override;
    // Null once the owner has died.
    item* get_owner_item() const { return owner_item_.at(0); }

private:
    // Not owning: the item that opened the pop-up may die first.
    item_watch_list owner_item_;
};

}  // namespace kelm::velg
