#include "kelm/gl/ui/velg/combo.h"

#include <algorithm>

#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {

combo::combo_drop_down::combo_drop_down(const std::string& label, int id, bool visible, bool title_bar_visible,
                                        bool fixed, vec2i position)
    : list(label, id, visible, title_bar_visible, fixed, position) {}

bool combo::combo_drop_down::focus_in(item* gaining) {
    if (gaining == this) tracking_ = false;
    return list::focus_in(gaining);
}

combo::combo(const std::string& text, int id) : item("", id) {
    set_skin_type(skin_combo);
    const std::optional<vec2i> arrow = get_backend().skin_image_size(arrow_skin_type_, 1);
    set_size(default_item_width, arrow ? arrow->y : 0);
    h_alignment_ = 1;
    set_tooltip(text);
}

combo::~combo() {
    // Its drop-down list goes with it; both leave the interface as they die.
    drop_down_ = nullptr;
    drop_down_widget_.reset();
}

void combo::select_index(int index) {
    if (index != current_index_) {
        previous_index_ = current_index_;
        current_index_ = index;
    }
    constexpr uint8_t keep_text = 1 << 1;
    if (index >= 0 && index < static_cast<int>(items_.size()))
        set_label(items_[static_cast<size_t>(index)].text);
    else if ((combo_options_ & keep_text) == 0)
        set_label("");
}

bool combo::select_id(int id) {
    const auto found = std::ranges::find_if(items_, [id](const combo_item& entry) { return entry.id == id; });
    select_index(found == items_.end() ? -1 : static_cast<int>(found - items_.begin()));
    return found != items_.end();
}

void combo::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    const mapped_vertices<vertex_v2f> mapped(vertex_array_);
    if (mapped) put_frame_quads(mapped.get(), position, size_);
}

}  // namespace kelm::velg
