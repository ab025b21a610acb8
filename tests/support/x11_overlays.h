#pragma once
// The identification overlays an X server shows, as the tests check them: the mapped windows
// named "QAV_IdentWindow", with where they are, whether the window manager is kept out and how
// many rectangles their input shape has (0: every click goes through).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <string>
#include <vector>

namespace kelm::test {

struct seen_overlay {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool override_redirect = false;
    int input_rectangles = -1;
};

// In stacking order, bottom first.
inline std::vector<seen_overlay> mapped_overlays(Display* display) {
    XSync(display, False);
    std::vector<seen_overlay> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        const bool ours = XFetchName(display, children[i], &name) && name && std::string(name) == "QAV_IdentWindow";
        if (name) XFree(name);
        XWindowAttributes attributes{};
        if (!ours || !XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        seen_overlay seen{attributes.x, attributes.y, attributes.width, attributes.height,
                          attributes.override_redirect != 0};
        int ordering = 0;
        XRectangle* input = XShapeGetRectangles(display, children[i], ShapeInput, &seen.input_rectangles, &ordering);
        if (input) XFree(input);
        found.push_back(seen);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace kelm::test
