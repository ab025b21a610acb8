// Values of the controls inside a container, found by id through its index and read or written
// directly, so that code holding only a window can ask for or set the value of a control in it.

#include <algorithm>

#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/toggle.h"

namespace kelm::velg {
namespace {

// Type 0 matches items of any class.
bool is_class(const item& candidate, int type) { return type == 0 || candidate.get_type() == type; }

// The first item with the id of one of the classes, in the order of get_items_by_id.
const item* first_of(const container& owner, int id, std::initializer_list<int> types) {
    // The items form the outer loop, so their order decides and not the order of the types: if a
    // slider_ltc comes before a slider with the same id, the slider_ltc is returned. Items of
    // other classes that share the id are passed over.
    for (const item* found : owner.get_items_by_id(id, 0))
        for (int type : types)
            if (found->get_type() == type) return found;
    // The getters turn null into their own fallback value.
    return nullptr;
}

// Writes every item of the class with the id (`everywhere`) or the first child with the id; see
// the container's setters for the answers.
template <typename control, typename writer>
bool write_by_id(const container& owner, int id, int type, bool direct_only, writer&& write) {
    // Only the first child with the id counts, whatever its class. If a label with id 7 stands
    // before a slider with id 7, setting the slider writes nothing and still answers true: the
    // answer says that the id was found, not that a value was written.
    if (direct_only) {
        const std::vector<item*> children = owner.get_items();
        const auto found = std::ranges::find_if(children, [id](const item* child) { return child->get_id() == id; });
        if (found == children.end()) return false;
        // The static_cast is unchecked, so `type` must be the type id of `control`, or 0 with
        // `control` being item itself.
        if (is_class(**found, type)) write(static_cast<control&>(**found));
        return true;
    }
    // Here the class is part of the search, so an id that only items of other classes carry
    // answers false.
    const std::vector<item*> targets = owner.get_items_by_id(id, type);
    for (item* target : targets)
        if (is_class(*target, type)) write(static_cast<control&>(*target));
    return !targets.empty();
}

}  // namespace

// Answers -1 when there is no slider of either class. The last cast needs no test of its own, as
// first_of lets only these two classes through.
double container::get_slider_value(int id) const {
    const item* found = first_of(*this, id, {type_id::slider, type_id::slider_ltc});
    if (!found) return -1.0;
    if (found->get_type() == type_id::slider) return static_cast<const slider*>(found)->get_value();
    return static_cast<const slider_ltc*>(found)->get_value();
}

std::array<double, 2> container::get_slider_2d_value(int id) const {
    const item* found = first_of(*this, id, {type_id::slider_2d});
    return found ? static_cast<const slider_2d*>(found)->get_value() : std::array<double, 2>{-1.0, -1.0};
}

// A missing toggle and one that is off both read as false.
bool container::get_toggle_value(int id) const {
    const item* found = first_of(*this, id, {type_id::toggle});
    return found && static_cast<const toggle*>(found)->get_value();
}

// Two different fallbacks: 0 when there is no combo with the id, -1 when the combo's index lies
// outside its entries. With three entries, index 2 is returned as it is, while 3 gives -1.
int container::get_combo_value(int id) const {
    const item* found = first_of(*this, id, {type_id::combo});
    if (!found) return 0;
    const auto* chosen = static_cast<const combo*>(found);
    const int index = chosen->get_current_index();
    return index < 0 || index >= static_cast<int>(chosen->get_items().size()) ? -1 : index;
}

// Only the search among direct children reports whether the id was found; the search everywhere
// answers true even when it matches nothing.
bool container::set_slider_value(int id, double value, bool direct_only) {
    const auto write = [value](slider& target) { target.set_value(value, true); };
    if (direct_only) return write_by_id<slider>(*this, id, type_id::slider, true, write);
    write_by_id<slider>(*this, id, type_id::slider, false, write);
    return true;
}

bool container::set_slider_ltc_value(int id, double value, bool direct_only) {
    return write_by_id<slider_ltc>(*this, id, type_id::slider_ltc, direct_only, [value](slider_ltc& target) {
        // An equal value, compared exactly, leaves both the slider and its text alone.
        if (target.get_value() == value) return;
        target.set_value(value);
        target.update_value_text();
    });
}

bool container::set_slider_2d_value(int id, std::array<double, 2> value, bool direct_only) {
    return write_by_id<slider_2d>(*this, id, type_id::slider_2d, direct_only, [value](slider_2d& target) {
        target.set_value(value);
        // Has to follow set_value, so that the text is made from the new value.
        target.update_value_text();
    });
}

bool container::set_toggle_value(int id, bool value, bool direct_only) {
    return write_by_id<toggle>(*this, id, type_id::toggle, direct_only,
                               [value](toggle& target) { target.set_value(value); });
}

bool container::set_check_box_value(int id, bool value, bool direct_only) {
    return write_by_id<check_box>(*this, id, type_id::check_box, direct_only,
                                  [value](check_box& target) { target.set_ticked(value); });
}

// Chooses by position in the list; set_combo_value_by_id chooses by the entry's own id.
bool container::set_combo_value(int id, int index, bool direct_only) {
    return write_by_id<combo>(*this, id, type_id::combo, direct_only,
                              [index](combo& target) { target.select_index(index); });
}

bool container::set_combo_value_by_id(int id, int entry_id, bool direct_only) {
    return write_by_id<combo>(*this, id, type_id::combo, direct_only,
                              [entry_id](combo& target) { target.select_id(entry_id); });
}

// Type 0 lets items of any class through, so without direct_only every item found under the id
// gets the label. Capturing the label by reference is enough because the writes finish before the
// call returns.
bool container::set_item_label(int id, const std::string& label, bool direct_only) {
    return write_by_id<item>(*this, id, 0, direct_only, [&label](item& target) { target.set_label(label); });
}

}  // namespace kelm::velg
