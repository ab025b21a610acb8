/*
 * Shows text boxes in borderless X11 windows that let the pointer's events through. create opens
 * the shared connection, makes the window unmapped and draws it once; show then maps it. A change
 * of rectangle or look is stored first and then goes through draw, which paints a whole new
 * background pixmap from the stored values. Text passes from there through font lookup, wrapping
 * or shortening, and alignment to draw_string. The connection and its font cache are shared by all
 * overlays without a lock, so calls have to stay on one thread.
 */
#include "kelm/platform/overlay_window.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

// Last: X11's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace kelm::platform {
namespace {

using font_key = std::tuple<std::string, int32_t, bool, bool>;

// The overlays' own connection, opened by the first overlay and kept for the process: the GUI
// thread alone uses it, and the X server repaints the windows from their background pixmaps,
// so nothing has to read its events. Each change waits until the server has made it, so that
// what other clients see next is the change.
struct overlay_connection {
    Display* display = nullptr;
    std::map<font_key, XftFont*> fonts;
};

overlay_connection& connection() {
    // Never deleted, so no destructor closes the connection at process exit while an overlay might
    // still need it.
    static overlay_connection* shared = new overlay_connection();  // its fonts outlive every overlay
    return *shared;
}

Display* open_connection(std::string& error) {
    overlay_connection& shared = connection();
    // A failed attempt leaves the pointer null, so the next overlay tries again.
    if (!shared.display) shared.display = XOpenDisplay(nullptr);
    if (!shared.display) {
        const char* name = std::getenv("DISPLAY");
        error = name && *name ? "cannot open the X display \"" + std::string(name) + "\""
                              : std::string("no X display: DISPLAY is not set");
    }
    return shared.display;
}

XftFont* find_font(Display* display, const overlay_text& text) {
    // Everything that goes into the font request below is in this key; a new font property has to
    // be added to both, or texts that differ in it would share one font.
    const font_key key{text.font_face, text.font_height, text.bold, text.italic};
    auto& fonts = connection().fonts;
    if (const auto found = fonts.find(key); found != fonts.end()) return found->second;
    XftFont* font = XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString, text.font_face.c_str(),
                                XFT_PIXEL_SIZE, XftTypeDouble, static_cast<double>(std::max(text.font_height, 1)),
                                XFT_WEIGHT, XftTypeInteger, text.bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, XFT_SLANT,
                                XftTypeInteger, text.italic ? XFT_SLANT_ITALIC : XFT_SLANT_ROMAN, nullptr);
    // A null result is stored too, so a font that could not be opened is not looked up again;
    // draw_text skips its text.
    fonts.emplace(key, font);
    return font;
}

unsigned short channel(double value) {
    // Maps 0..1 to X's 16-bit range, rounded to nearest: 0.5 gives 32767.5 + 0.5 = 32768. Values
    // outside the range are clamped first, as 1.2 would otherwise overflow the 16 bits.
    return static_cast<unsigned short>(std::clamp(value, 0.0, 1.0) * 65535.0 + 0.5);
}

XRenderColor render_color(const overlay_color& color) {
    // Alpha is always full here; see-through overlays come from the window's opacity property, set
    // in draw.
    return {channel(color.red), channel(color.green), channel(color.blue), 0xFFFF};
}

int32_t text_width(Display* display, XftFont* font, const std::string& text) {
    XGlyphInfo extents;
    XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()),
                       &extents);
    // The advance, not the width of the inked pixels, so trailing spaces count too.
    return extents.xOff;
}

// The text cut at whole UTF-8 characters and ended with "..." when it is wider than `width`.
std::string fitted_text(Display* display, XftFont* font, std::string text, int32_t width) {
    if (text_width(display, font, text) <= width) return text;
    while (!text.empty()) {
        do text.pop_back();
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80);
        if (text_width(display, font, text + "...") <= width) break;
    }
    // When nothing else fits, the dots alone are returned, even if they are wider than the limit.
    return text + "...";
}

int32_t aligned(overlay_alignment alignment, int32_t start, int32_t room, int32_t size) {
    switch (alignment) {
        // With start 10, room 100 and size 40 the centre gives 10 + 30 = 40 and the end gives 70.
        // A size above the room is not clamped: 120 in the same room gives 0 for the centre, so it
        // sticks out by 10 on both sides.
        case overlay_alignment::center: return start + (room - size) / 2;
        case overlay_alignment::end: return start + room - size;
        default: return start;
    }
}

void draw_string(Display* display, XftDraw* draw, XftFont* font, const overlay_color& color, int32_t x,
                 int32_t baseline, int32_t width, const overlay_text& text, const std::string& shown) {
    const XRenderColor value = render_color(color);
    XftColor xft_color;
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    const Colormap colormap = DefaultColormap(display, DefaultScreen(display));
    // Each successful allocation is paired with the XftColorFree at the end; without a colour
    // nothing is drawn.
    if (!XftColorAllocValue(display, visual, colormap, &value, &xft_color)) return;
    XftDrawStringUtf8(draw, &xft_color, font, x, baseline, reinterpret_cast<const FcChar8*>(shown.data()),
                      static_cast<int>(shown.size()));
    // Line thickness grows with the font: height 32 gives 2 pixels, and anything below 32 gives 1.
    const int32_t thickness = std::max(1, text.font_height / 16);
    if (text.underline) XftDrawRect(draw, &xft_color, x, baseline + thickness, width, thickness);
    // A third of the ascent above the baseline: with an ascent of 15 the line starts 5 pixels up.
    if (text.strike_out) XftDrawRect(draw, &xft_color, x, baseline - font->ascent / 3, width, thickness);
    XftColorFree(display, visual, colormap, &xft_color);
}

// The text broken between words into lines no wider than `width` where the words allow it; a
// line feed always ends a line.
std::vector<std::string> wrapped_lines(Display* display, XftFont* font, const std::string& text, int32_t width) {
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        // Reading word by word drops leading spaces and turns each run of blanks into a single
        // space.
        std::istringstream words(paragraph);
        std::string line;
        for (std::string word; words >> word;) {
            std::string longer = line.empty() ? word : line + " " + word;
            // A word goes to the next line only when the current one already holds something, so a
            // word wider than the limit gets a line of its own and sticks out instead of leaving
            // an empty line before it.
            if (!line.empty() && text_width(display, font, longer) > width) {
                lines.push_back(std::move(line));
                line = std::move(word);
            } else {
                line = std::move(longer);
            }
        }
        // Pushed even when empty, so a blank line keeps its height: "a", two line feeds and "b"
        // give three lines. A line feed at the very end adds none.
        lines.push_back(std::move(line));
    }
    return lines;
}

void draw_line(Display* display, XftDraw* draw, XftFont* font, const overlay_text& text, const std::string& shown,
               int32_t baseline) {
    const int32_t width = text_width(display, font, shown);
    const int32_t x = aligned(text.horizontal, text.box.x, text.box.width, width);
    // The shadow is drawn first so that the text covers it where the two overlap.
    if (text.shadow)
        draw_string(display, draw, font, text.shadow_color, x + text.shadow_x, baseline + text.shadow_y, width, text,
                    shown);
    draw_string(display, draw, font, text.color, x, baseline, width, text, shown);
}

void draw_text(Display* display, XftDraw* draw, const overlay_text& text) {
    if (text.text.empty()) return;
    XftFont* font = find_font(display, text);
    if (!font) return;
    const std::vector<std::string> lines =
        text.word_wrap ? wrapped_lines(display, font, text.text, text.box.width)
                       : std::vector<std::string>{fitted_text(display, font, text.text, text.box.width)};
    const int32_t line_height = font->ascent + font->descent;
    // The block of lines is aligned as a whole: two lines of 20 centred in a box of 100 start 30
    // below its top.
    int32_t top = aligned(text.vertical, text.box.y, text.box.height, line_height * static_cast<int32_t>(lines.size()));
    for (const std::string& line : lines) {
        // Xft places text by its baseline, which lies one ascent below the top of the line.
        draw_line(display, draw, font, text, line, top + font->ascent);
        top += line_height;
    }
}

}  // namespace

struct overlay_window::native {
    Display* display = nullptr;
    Window window = 0;
};

overlay_window::overlay_window(std::unique_ptr<native> handle) : native_(std::move(handle)) {}

std::unique_ptr<overlay_window> overlay_window::create(const window_rect& rect, std::string& error) {
    Display* display = open_connection(error);
    if (!display) return nullptr;
    int event_base = 0;
    int error_base = 0;
    if (!XShapeQueryExtension(display, &event_base, &error_base)) {
        error = "the X server has no SHAPE extension: an overlay would take the clicks";
        return nullptr;
    }
    XSetWindowAttributes attributes{};
    // Not the window manager's: no frame, no focus, placed exactly where asked.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    auto handle = std::make_unique<native>();
    handle->display = display;
    handle->window = XCreateWindow(display, DefaultRootWindow(display), rect.x, rect.y,
                                   static_cast<unsigned>(std::max(rect.width, 1)),
                                   static_cast<unsigned>(std::max(rect.height, 1)), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    // An empty input region: the pointer's events go to whatever lies below.
    XShapeCombineRectangles(display, handle->window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XStoreName(display, handle->window, "QAV_IdentWindow");
    std::unique_ptr<overlay_window> result(new overlay_window(std::move(handle)));
    // draw takes the pixmap's size from rect_, so the rectangle has to be stored first. The window
    // is still unmapped at this point.
    result->rect_ = rect;
    result->draw();
    return result;
}

overlay_window::~overlay_window() {
    XDestroyWindow(native_->display, native_->window);
    // Xlib only queues the request above; this sends it and waits, so the window is gone from the
    // screen when the destructor returns.
    XSync(native_->display, False);
}

void overlay_window::set_rect(const window_rect& rect) {
    rect_ = rect;
    XMoveResizeWindow(native_->display, native_->window, rect.x, rect.y,
                      static_cast<unsigned>(std::max(rect.width, 1)), static_cast<unsigned>(std::max(rect.height, 1)));
    // A background pixmap of the old size would be repeated across a larger window, so a resize
    // needs a new one. The XSync in draw also sends the move.
    draw();
}

void overlay_window::set_look(const overlay_look& look) {
    look_ = look;
    draw();
}

void overlay_window::show(bool visible) {
    visible_ = visible;
    // Mapping also raises the window above its siblings. The content needs no drawing here, since
    // draw keeps the background up to date while the window is hidden.
    if (visible)
        XMapRaised(native_->display, native_->window);
    else
        XUnmapWindow(native_->display, native_->window);
    XSync(native_->display, False);
}

// Draws the look into a pixmap that becomes the window's background: the X server repaints
// every exposure from it.
void overlay_window::draw() {
    Display* display = native_->display;
    const int screen = DefaultScreen(display);
    const auto width = static_cast<unsigned>(std::max(rect_.width, 1));
    const auto height = static_cast<unsigned>(std::max(rect_.height, 1));
    const Pixmap pixmap =
        XCreatePixmap(display, native_->window, width, height, static_cast<unsigned>(DefaultDepth(display, screen)));
    XftDraw* draw = XftDrawCreate(display, pixmap, DefaultVisual(display, screen), DefaultColormap(display, screen));
    if (draw) {
        XftColor background;
        const XRenderColor value = render_color(look_.background);
        if (XftColorAllocValue(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &value,
                               &background)) {
            XftDrawRect(draw, &background, 0, 0, width, height);
            XftColorFree(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &background);
        }
        // Later texts paint over earlier ones. Their boxes count from the window's top left
        // corner, which is the pixmap's origin.
        for (const overlay_text& text : look_.texts) draw_text(display, draw, text);
        XftDrawDestroy(draw);
    }
    XSetWindowBackgroundPixmap(display, native_->window, pixmap);
    XFreePixmap(display, pixmap);  // the window keeps its own reference
    // A compositing desktop blends the window by this property; others ignore it.
    const auto opacity = static_cast<unsigned long>(std::clamp(look_.opacity, 0.0, 1.0) * 0xFFFFFFFFu);
    const Atom opacity_atom = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    XChangeProperty(display, native_->window, opacity_atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&opacity), 1);
    // A new background does not change what is already on the screen; clearing repaints the window
    // from it.
    XClearWindow(display, native_->window);
    XSync(display, False);
}

}  // namespace kelm::platform
