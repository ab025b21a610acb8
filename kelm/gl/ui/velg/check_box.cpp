#include "kelm/gl/ui/velg/check_box.h"

namespace kelm::velg {
namespace {

constexpr int skin_check_box = 113;

}  // namespace

check_box::check_box(const std::string& label, int id, bool ticked) : item(label, id), ticked_(ticked) {
    set_skin_type(skin_check_box);
}

}  // namespace kelm::velg
