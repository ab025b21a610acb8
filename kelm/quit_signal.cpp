#include "kelm/signal.h"

namespace kelm {

signal<>& quit_signal() {
    // Built on first use and never destroyed: slots may disconnect during exit-time destruction.
    static signal<>* instance = new signal<>();
    return *instance;
}

}  // namespace kelm
