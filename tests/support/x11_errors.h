#pragma once
// Looks at the X display that may meet a window gone or out of reach meanwhile: Xlib's own
// handler would end the whole test program on such an error.

#include <X11/Xlib.h>

namespace kelm::test {

// What the look answers, its X errors dropped: the look must tell a failure by what it returns.
template <typename look>
auto ignoring_x_errors(Display* display, const look& at) -> decltype(at()) {
    XSync(display, False);
    const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    auto found = at();
    XSync(display, False);
    XSetErrorHandler(before);
    return found;
}

}  // namespace kelm::test
