/*
 * Chooses a drawing for a skin file from its name and state. look_for returns a size of use with a
 * closure that later paints a canvas of that size; names with a drawing of their own are tested
 * there, and the rest go to glyph_look, which searches two tables for a part of the name. Most
 * glyphs are shapes laid out in a 16-unit box, which draw_glyph stretches to the canvas and fills
 * in the tone's colour. A name can contain several of the parts tested, so the order of tests and
 * table entries decides what is drawn.
 */
#include "tools/skin_generator/skin_looks.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace kelm::skin_generator {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

// The theme.
constexpr color ink{0.80f, 0.81f, 0.84f, 1};
constexpr color ink_hover{0.97f, 0.97f, 1.0f, 1};
constexpr color accent{0.93f, 0.53f, 0.36f, 1};
constexpr color edge{0.06f, 0.06f, 0.07f, 1};
constexpr color plate_top{0.34f, 0.35f, 0.38f, 1};
constexpr color plate_bottom{0.22f, 0.23f, 0.25f, 1};
// Partly clear, so it darkens what lies under it instead of replacing it.
constexpr color shadow{0, 0, 0, 0.45f};
constexpr color red{0.87f, 0.31f, 0.29f, 1};
constexpr color green{0.43f, 0.77f, 0.50f, 1};
constexpr color amber{0.95f, 0.71f, 0.26f, 1};

color with_alpha(color c, float a) {
    return {c.r, c.g, c.b, a};
}

// Moves each channel the given share of its way to 1 and keeps the alpha: 0.34 by 0.12 becomes
// 0.34 + 0.66 * 0.12, about 0.42. Amounts from 0 to 1 can't leave the range.
color lighter(color c, float amount) {
    return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, c.a};
}

// What a drawing needs to know of the state: 2 is hover and 3 selected, and any other number is
// drawn as the plain image.
struct tone {
    int state;
    color glyph;
    bool selected() const { return state == 3; }
    bool hover() const { return state == 2; }
};

tone tone_for(int state) {
    return {state, state == 3 ? accent : state == 2 ? ink_hover : ink};
}

// Glyphs are laid out in a 16-unit box; `k` stretches them to the image's size of use.
shape scaled(shape s, float k) {
    // The point is taken back into glyph units and the distance brought forward into canvas units.
    // Without the second factor canvas::fill would soften the edges by the wrong width: at k = 2 a
    // depth of 3 must become 6.
    return [s = std::move(s), k](point p) { return s({p.x / k, p.y / k}) * k; };
}

// Turns the sampled point backwards, so the shape itself turns forwards, clockwise on screen
// because y runs down. At pi / 2 a point 4 below the centre samples the one 4 to the right: a
// glyph pointing right now points down.
shape rotated(shape s, point centre, float angle) {
    const float c = std::cos(angle);
    const float n = std::sin(angle);
    return [=](point p) {
        const float dx = p.x - centre.x;
        const float dy = p.y - centre.y;
        return s({centre.x + dx * c + dy * n, centre.y - dx * n + dy * c});
    };
}

// Neighbouring strokes share a point and have round ends, which makes round joints. Fewer than two
// points give an empty union that draws nothing.
shape polyline(const std::vector<point>& points, float width) {
    std::vector<shape> strokes;
    for (size_t i = 1; i < points.size(); ++i) strokes.push_back(segment(points[i - 1], points[i], width));
    return unite(std::move(strokes));
}

// A point is inside just when it is inside both, so the larger distance decides.
shape intersect(shape a, shape b) {
    return [a = std::move(a), b = std::move(b)](point p) { return std::max(a(p), b(p)); };
}

// Direction angles: 0 right, pi / 2 down, pi left, 3 pi / 2 up.
float direction_of(std::string_view name) {
    // The first match wins, wherever it stands in the name; "opened" turns the triangle down like
    // an unfolded entry. Names with none of these parts, those with "right" or "next" among them,
    // fall through to 0.
    if (name.find("down") != std::string_view::npos || name.find("opened") != std::string_view::npos) return pi / 2;
    if (name.find("left") != std::string_view::npos || name.find("previous") != std::string_view::npos) return pi;
    if (name.find("up") != std::string_view::npos || name.find("top") != std::string_view::npos) return 3 * pi / 2;
    return 0;
}

constexpr point centre{8, 8};

// The directional glyphs are drawn pointing right, at angle 0, so that direction_of's angle can be
// passed straight to rotated.
shape triangle_right() {
    return polygon({{5, 3.5f}, {12.5f, 8}, {5, 12.5f}});
}
shape chevron_right() {
    return polyline({{6, 3.5f}, {10.5f, 8}, {6, 12.5f}}, 2);
}
shape arrow_right() {
    return unite({segment({3, 8}, {12.5f, 8}, 1.8f), polyline({{9, 4.5f}, {12.8f, 8}, {9, 11.5f}}, 1.8f)});
}
// The size is the reach from the centre along each axis: 4 gives strokes from 4 to 12, before the
// round ends.
shape cross(float size, float width) {
    return unite({segment({8 - size, 8 - size}, {8 + size, 8 + size}, width),
                  segment({8 + size, 8 - size}, {8 - size, 8 + size}, width)});
}
shape plus(float size, float width) {
    return unite({segment({8 - size, 8}, {8 + size, 8}, width), segment({8, 8 - size}, {8, 8 + size}, width)});
}
shape check_mark(float width) {
    return polyline({{3.8f, 8.3f}, {6.8f, 11.2f}, {12.2f, 4.8f}}, width);
}
// The arc runs clockwise over 1.6 pi and leaves a gap at the top. The head sits on its starting
// end, near (10.3, 3.5), and is placed relative to that point, so it follows a change of the angle
// but does not turn with it.
shape circular_arrow() {
    const float from = -0.35f * pi;
    const float to = 1.25f * pi;
    const point tip{8 + 5 * std::cos(from), 8 + 5 * std::sin(from)};
    return unite({arc(centre, 5, from, to, 1.7f),
                  polygon({{tip.x - 3.2f, tip.y - 1.2f}, {tip.x + 1.6f, tip.y - 2.6f}, {tip.x + 0.8f, tip.y + 2.4f}})});
}
// The handle starts at (10, 10), about 4.5 units from the lens centre and so inside the ring,
// which reaches from 3.35 to 5.05; the two join without a gap.
shape magnifier() {
    return unite({outline(circle({6.8f, 6.8f}, 4.2f), 1.7f), segment({10, 10}, {13.6f, 13.6f}, 2.4f)});
}
// Closed, the shackle is a half circle over the top with a leg on each side. Open, the arc stops
// at 1.75 pi and the right leg is left out, so that side hangs free.
shape padlock(bool open) {
    const shape shackle = open ? arc({8, 7}, 3, pi, 1.75f * pi, 1.6f) : arc({8, 7}, 3, pi, 2 * pi, 1.6f);
    const shape sides = open ? segment({5, 7}, {5, 8}, 1.6f)
                             : unite({segment({5, 7}, {5, 8}, 1.6f), segment({11, 7}, {11, 8}, 1.6f)});
    return unite({subtract(rounded_box({3.5f, 7.5f}, {12.5f, 14}, 1.3f), circle({8, 10.6f}, 1.1f)), shackle, sides});
}
// Two circles of radius 8, centred 5 units above and below the middle, overlap in a lens 6 units
// high and about 12.5 wide.
shape eye() {
    const shape almond = intersect(circle({8, 13}, 8), circle({8, 3}, 8));
    return unite({outline(almond, 1.3f), circle(centre, 2.2f)});
}
// polygon takes convex corners only, so the star is put together from five triangles and the
// pentagon between them. The first tip is at -pi / 2, straight up, and the inner corners lie pi /
// 5 to either side of each tip.
shape star() {
    std::vector<shape> points;
    std::vector<point> inner;
    for (int i = 0; i < 5; ++i) {
        const float a = -pi / 2 + static_cast<float>(i) * 2 * pi / 5;
        const float b = a + pi / 5;
        const float c = a - pi / 5;
        points.push_back(polygon({{8 + 6.5f * std::cos(a), 8.6f + 6.5f * std::sin(a)},
                                  {8 + 2.7f * std::cos(b), 8.6f + 2.7f * std::sin(b)},
                                  {8 + 2.7f * std::cos(c), 8.6f + 2.7f * std::sin(c)}}));
        inner.push_back({8 + 2.7f * std::cos(b), 8.6f + 2.7f * std::sin(b)});
    }
    points.push_back(polygon(inner));
    return unite(std::move(points));
}
// One tooth drawn at the top is turned in eighths of a circle. The hole is cut from the finished
// union, so it goes through everything.
shape gear() {
    std::vector<shape> teeth{circle(centre, 4.6f)};
    for (int i = 0; i < 8; ++i)
        teeth.push_back(rotated(rounded_box({6.8f, 1.6f}, {9.2f, 5}, 0.6f), centre, static_cast<float>(i) * pi / 4));
    return subtract(unite(std::move(teeth)), circle(centre, 2));
}
// The arc leaves 1.5 radians open at the top, where the upright stroke passes through.
shape power() {
    return unite({arc({8, 8.5f}, 5, -pi / 2 + 0.75f, 1.5f * pi - 0.75f, 1.7f), segment({8, 2}, {8, 8}, 1.7f)});
}
shape speaker() {
    return unite({rounded_box({2.5f, 6}, {6, 10}, 0.5f), polygon({{5, 6}, {9.5f, 2.8f}, {9.5f, 13.2f}, {5, 10}})});
}
// Both arcs are centred on the speaker's front edge and open to the right; the outer one ends near
// x = 15.1, still inside the box.
shape speaker_waves() {
    return unite({speaker(), arc({9.5f, 8}, 2.6f, -0.8f, 0.8f, 1.2f), arc({9.5f, 8}, 5, -0.8f, 0.8f, 1.2f)});
}
shape speaker_muted() {
    return unite({speaker(), segment({11, 6}, {14.5f, 10}, 1.3f), segment({14.5f, 6}, {11, 10}, 1.3f)});
}
// The lens is a smaller disc standing in a larger hole, and the ring left clear between them
// separates it from the body.
shape camera() {
    return unite({subtract(rounded_box({1.5f, 4.5f}, {14.5f, 13}, 1.6f), circle({8, 8.8f}, 2.9f)),
                  circle({8, 8.8f}, 1.6f), rounded_box({5, 2.8f}, {9.5f, 5}, 0.6f)});
}
shape grid_glyph() {
    return unite({outline(rounded_box({2.5f, 2.5f}, {13.5f, 13.5f}, 1), 1.2f), segment({6.2f, 2.5f}, {6.2f, 13.5f}, 1),
                  segment({9.8f, 2.5f}, {9.8f, 13.5f}, 1), segment({2.5f, 6.2f}, {13.5f, 6.2f}, 1),
                  segment({2.5f, 9.8f}, {13.5f, 9.8f}, 1)});
}
shape clock() {
    return unite({outline(circle({8, 8.8f}, 5.4f), 1.3f), segment({8, 8.8f}, {8, 5.5f}, 1.3f),
                  segment({8, 8.8f}, {10.5f, 10}, 1.3f), segment({6.5f, 2}, {9.5f, 2}, 1.4f)});
}
// The door reaches below the wall, to 14.5 against 14, so the cut leaves no strip of wall under
// it.
shape house() {
    return unite({polygon({{8, 2}, {14.5f, 8}, {1.5f, 8}}),
                  subtract(rounded_box({3.5f, 7}, {12.5f, 14}, 0.6f), rounded_box({6.8f, 9.5f}, {9.2f, 14.5f}, 0.4f))});
}
// Just the arrow head changes ends, up out of the tray or down into it; tray and shaft are shared.
shape tray_arrow(bool outwards) {
    const shape tray = polyline({{2.5f, 9}, {2.5f, 13.5f}, {13.5f, 13.5f}, {13.5f, 9}}, 1.5f);
    const shape shaft = segment({8, 2.5f}, {8, 10.5f}, 1.7f);
    const shape head = outwards ? polyline({{5, 5.5f}, {8, 2.5f}, {11, 5.5f}}, 1.7f)
                                : polyline({{5, 7.5f}, {8, 10.5f}, {11, 7.5f}}, 1.7f);
    return unite({tray, shaft, head});
}
shape floppy() {
    return unite({outline(rounded_box({2.5f, 2.5f}, {13.5f, 13.5f}, 1.2f), 1.3f), rounded_box({5, 3}, {10.5f, 6.5f}, 0.5f),
                  outline(rounded_box({5, 9}, {11, 13.3f}, 0.4f), 1)});
}
// Linked, the two boxes overlap between x = 6.5 and 9.5. Broken, the first ends at 7.5 and the
// second starts at 8.5, so they no longer interlock.
shape chain(bool broken) {
    if (broken)
        return unite({outline(rounded_box({1.5f, 5.5f}, {7.5f, 10.5f}, 2.5f), 1.4f),
                      outline(rounded_box({8.5f, 5.5f}, {14.5f, 10.5f}, 2.5f), 1.4f)});
    return unite({outline(rounded_box({1.5f, 5.5f}, {9.5f, 10.5f}, 2.5f), 1.4f),
                  outline(rounded_box({6.5f, 5.5f}, {14.5f, 10.5f}, 2.5f), 1.4f)});
}
shape picture_frame() {
    return unite({outline(rounded_box({1.5f, 3}, {14.5f, 13}, 1), 1.2f), polygon({{3.5f, 11.5f}, {7, 6.5f}, {10, 11.5f}}),
                  polygon({{8, 11.5f}, {10.5f, 8.5f}, {13, 11.5f}}), circle({11, 5.8f}, 1.2f)});
}
shape diamond() {
    return polygon({{8, 2.5f}, {13.5f, 8}, {8, 13.5f}, {2.5f, 8}});
}
shape asterisk() {
    return unite({segment({8, 2}, {8, 14}, 1.4f), rotated(segment({8, 2}, {8, 14}, 1.4f), centre, pi / 3),
                  rotated(segment({8, 2}, {8, 14}, 1.4f), centre, -pi / 3)});
}
shape ruler() {
    std::vector<shape> parts{outline(rounded_box({1.5f, 5}, {14.5f, 11}, 0.8f), 1.2f)};
    for (int i = 0; i < 5; ++i) {
        // Five ticks from x = 3.8 to 12.2, the even ones longer.
        const float x = 3.8f + static_cast<float>(i) * 2.1f;
        parts.push_back(segment({x, 5}, {x, i % 2 ? 7 : 8.2f}, 0.9f));
    }
    return unite(std::move(parts));
}
shape bars(int count) {
    std::vector<shape> parts;
    for (int i = 0; i < count; ++i) {
        // Keeps the bars centred on y = 8 and 4 units apart: three lie at 4, 8 and 12, two would
        // lie at 6 and 10.
        const float y = 8 + (static_cast<float>(i) - static_cast<float>(count - 1) / 2) * 4;
        parts.push_back(segment({3, y}, {13, y}, 1.7f));
    }
    return unite(std::move(parts));
}
// Drawn with the line on the left; a quarter turn clockwise brings it to the top, half a turn to
// the right.
shape alignment(float angle) {
    return rotated(unite({segment({2.5f, 2}, {2.5f, 14}, 1.4f), rounded_box({4.5f, 3.5f}, {13, 7}, 0.8f),
                          rounded_box({4.5f, 9}, {10, 12.5f}, 0.8f)}),
                   centre, angle);
}
// A filled triangle and its outlined mirror image on either side of an axis; a quarter turn makes
// the axis horizontal.
shape mirrored_triangles(bool vertical) {
    const shape glyph = unite({polygon({{7, 3}, {7, 13}, {2, 13}}), outline(polygon({{9, 3}, {9, 13}, {14, 13}}), 1),
                               segment({8, 1.5f}, {8, 14.5f}, 0.8f)});
    return vertical ? rotated(glyph, centre, pi / 2) : glyph;
}
shape pop_up() {
    return unite({outline(rounded_box({2, 3}, {14, 13}, 1.2f), 1.2f), polygon({{8.5f, 7}, {12.5f, 7}, {10.5f, 9.6f}})});
}
// The order of a grid's cells: rows or columns, snaking, mirrored.
shape scan_order(std::string_view name) {
    const bool snake = name.find("snake") != std::string_view::npos;
    const bool flip = name.find("flip") != std::string_view::npos;
    const bool flop = name.find("flop") != std::string_view::npos;
    std::vector<point> path;
    // Each row adds its start and its end to the path, so points 0 and 1 are the first stroke, 2
    // and 3 the second. Snaking swaps the two ends of the middle row.
    for (int row = 0; row < 3; ++row) {
        const float y = 4 + static_cast<float>(row) * 4;
        const bool reversed = snake && row % 2 == 1;
        path.push_back({reversed ? 12.5f : 3.5f, y});
        path.push_back({reversed ? 3.5f : 12.5f, y});
    }
    for (point& p : path) {
        // Mirroring comes before the swap of axes, so in both layouts "flip" reverses the
        // direction along the lines and "flop" the order of the lines. Swapped first, the two
        // would change places for columns. 16 - x keeps the glyph in its box: 3.5 becomes 12.5.
        if (flip) p.x = 16 - p.x;
        if (flop) p.y = 16 - p.y;
        if (name.starts_with("col_major")) std::swap(p.x, p.y);
    }
    std::vector<shape> parts;
    // Steps by two to draw the lines themselves; the loop for snakes starts at 1 and draws the
    // thinner joints from one line's end to the next one's start.
    for (size_t i = 0; i + 1 < path.size(); i += 2) parts.push_back(segment(path[i], path[i + 1], 1.3f));
    if (snake)
        for (size_t i = 1; i + 1 < path.size(); i += 2) parts.push_back(segment(path[i], path[i + 1], 0.9f));
    parts.push_back(circle(path.front(), 1.5f));
    parts.push_back(circle(path.back(), 1.5f));
    return unite(std::move(parts));
}
// Drawn for names that match no entry, so a new file in the table still gets a visible image.
shape neutral_mark() {
    return unite({outline(rounded_box({3, 3}, {13, 13}, 2.6f), 1.3f), circle(centre, 1.7f)});
}

// A glyph drawn in the tone's ink over a soft shadow.
void draw_glyph(canvas& c, const shape& glyph, const tone& t) {
    // The width alone sets the scale, so the canvas has to be square for the glyph to fill it: 32
    // units give k = 2.
    const float k = static_cast<float>(c.use_width()) / 16;
    const shape fitted = scaled(glyph, k);
    const float drop = 0.35f * k;
    // Sampling up and to the left moves the shadow down and to the right. It is filled before the
    // glyph, which would otherwise be darkened by it.
    c.fill([&fitted, drop](point p) { return fitted({p.x - drop, p.y - drop}); }, shadow);
    c.fill(fitted, t.glyph);
}

// Layers from the back to the front: a dark plate, the face one unit smaller on each side so that
// the plate shows as a border, and a faint light line under the top edge.
void draw_button(canvas& c, const tone& t) {
    const float w = static_cast<float>(c.use_width());
    const float h = static_cast<float>(c.use_height());
    c.fill(rounded_box({0.5f, 0.5f}, {w - 0.5f, h - 0.5f}, 4), edge);
    // The pressed image is shown upside down, so its dark side is at the bottom here; its grey
    // takes the pressed tint.
    const paint face = t.selected() ? vertical_gradient({0.76f, 0.76f, 0.78f, 1}, {0.52f, 0.52f, 0.55f, 1}, 1, h - 1)
                       : t.hover()  ? vertical_gradient(lighter(plate_top, 0.12f), lighter(plate_bottom, 0.10f), 1, h - 1)
                                    : vertical_gradient(plate_top, plate_bottom, 1, h - 1);
    c.fill(rounded_box({1.5f, 1.5f}, {w - 1.5f, h - 1.5f}, 3), face);
    c.fill(segment({4, 2.1f}, {w - 4, 2.1f}, 0.6f), color{1, 1, 1, 0.14f});
}

// Drawn tinted and dimmed by the container, so the image itself is light.
void draw_title_bar(canvas& c, const tone& t, bool round, bool invalid) {
    const float w = static_cast<float>(c.use_width());
    const float h = static_cast<float>(c.use_height());
    // An invalid bar is red even when it is selected, because that case is asked first.
    const color top = invalid ? color{0.90f, 0.58f, 0.56f, 1} : t.selected() ? color{0.92f, 0.80f, 0.74f, 1}
                                                                            : color{0.82f, 0.83f, 0.86f, 1};
    // The foot of the bar follows from its top at 74 percent, so a changed top colour carries
    // over: 0.82 gives about 0.61.
    const color bottom{top.r * 0.74f, top.g * 0.74f, top.b * 0.74f, 1};
    const shape bar = rounded_box({0, 0}, {w, h}, round ? 5 : 0.01f);
    c.fill(bar, vertical_gradient(top, bottom, 0, h));
    // The light and dark edge lines run the full width; intersecting them with the bar keeps them
    // out of the clear rounded corners.
    c.fill(intersect(bar, segment({0, 0.5f}, {w, 0.5f}, 1)), color{1, 1, 1, 0.5f});
    c.fill(intersect(bar, segment({0, h - 0.4f}, {w, h - 0.4f}, 0.8f)), color{0.2f, 0.2f, 0.22f, 1});
}

void draw_title_button(canvas& c, const tone& t, const shape& glyph, color pressed) {
    // Idle and hover plates are thin veils of ink that let the bar show through; the selected
    // plate is the solid colour given by the caller.
    const color plate = t.selected() ? pressed : with_alpha(ink, t.hover() ? 0.22f : 0.10f);
    c.fill(scaled(circle(centre, 6.6f), static_cast<float>(c.use_width()) / 16), plate);
    // The state is passed on with a replaced glyph colour: on the pressed plate an accent glyph
    // would have little or no contrast, so the light ink is used.
    draw_glyph(c, glyph, {t.state, t.selected() ? ink_hover : t.glyph});
}

// The coordinates are used as they stand, without scaling, so this needs the 16 by 16 canvas that
// look_for gives it. The same holds for the check box, grip, page and folder below.
void draw_scroll_knob(canvas& c, const tone& t) {
    const color top = t.selected() ? lighter(accent, 0.2f) : color{0.58f, 0.59f, 0.63f, 1};
    const color bottom = t.selected() ? accent : color{0.42f, 0.43f, 0.46f, 1};
    c.fill(rounded_box({4, 1}, {12, 15}, 4), edge);
    c.fill(rounded_box({4.8f, 1.8f}, {11.2f, 14.2f}, 3.2f), vertical_gradient(top, bottom, 1, 15));
    for (const float y : {6.5f, 8.0f, 9.5f}) c.fill(segment({6.5f, y}, {9.5f, y}, 0.5f), color{0, 0, 0, 0.35f});
}

void draw_check_box(canvas& c, const tone& t) {
    c.fill(rounded_box({1.5f, 1.5f}, {14.5f, 14.5f}, 3), edge);
    // The selected box is complete after its tick, hence the early return; the frame below belongs
    // to the empty box alone.
    if (t.selected()) {
        c.fill(rounded_box({2.3f, 2.3f}, {13.7f, 13.7f}, 2.4f), vertical_gradient(lighter(accent, 0.2f), accent, 2, 14));
        c.fill(check_mark(1.9f), color{1, 1, 1, 1});
        return;
    }
    // The gradient runs from dark to light, the reverse of a button's face, which makes the empty
    // box look sunken.
    c.fill(rounded_box({2.3f, 2.3f}, {13.7f, 13.7f}, 2.4f), vertical_gradient(plate_bottom, plate_top, 2, 14));
    c.fill(outline(rounded_box({2.6f, 2.6f}, {13.4f, 13.4f}, 2.2f), 0.6f), with_alpha(ink, 0.45f));
}

void draw_resize_grip(canvas& c, const tone& t) {
    // Each offset gives one diagonal in the lower right corner: 6 runs from (10, 15) to (15, 10),
    // 13 from (3, 15) to (15, 3).
    for (const float offset : {6.0f, 9.5f, 13.0f}) {
        const shape line = segment({16 - offset, 15}, {15, 16 - offset}, 1.2f);
        c.fill([&line](point p) { return line({p.x - 0.6f, p.y - 0.6f}); }, shadow);
        c.fill(line, t.hover() ? accent : ink);
    }
}

void draw_page(canvas& c, float dx, float dy) {
    // Moves the page as a whole. Paints see canvas coordinates, so the gradient below has to add
    // dy itself.
    const auto at = [dx, dy](float x, float y) { return point{x + dx, y + dy}; };
    // Cutting the corner off keeps the page convex, as polygon needs; the triangle filled later
    // lies on the page and reads as the folded corner.
    const shape page = polygon({at(3.5f, 1.5f), at(9.8f, 1.5f), at(12.5f, 4.2f), at(12.5f, 14.5f), at(3.5f, 14.5f)});
    c.fill(outline(page, 1.2f), edge);
    c.fill(page, vertical_gradient({0.92f, 0.93f, 0.95f, 1}, {0.70f, 0.72f, 0.76f, 1}, 1.5f + dy, 14.5f + dy));
    c.fill(polygon({at(9.8f, 1.5f), at(12.5f, 4.2f), at(9.8f, 4.2f)}), color{0.58f, 0.60f, 0.64f, 1});
    // The last line, at 13, is the one past 12 and is drawn shorter, like the end of a paragraph.
    for (const float y : {7.0f, 9.0f, 11.0f, 13.0f})
        c.fill(segment(at(5.3f, y), at(y > 12 ? 8.5f : 10.7f, y), 0.7f), color{0.45f, 0.47f, 0.52f, 1});
}

void draw_file(canvas& c, const tone& t, bool several) {
    // The page behind, up and to the right, has to be drawn first so that the front one covers it.
    if (several) {
        draw_page(c, 1.5f, -0.5f);
        draw_page(c, -1, 1);
    } else {
        draw_page(c, 0, 0);
    }
    if (t.selected()) c.fill(outline(rounded_box({1, 0.5f}, {15, 15.5f}, 1.5f), 0.8f), accent);
}

void draw_folder(canvas& c, const tone& t, bool with_plus) {
    const color back{0.66f, 0.49f, 0.24f, 1};
    const color front_top = t.selected() ? color{1.0f, 0.85f, 0.55f, 1} : color{0.95f, 0.78f, 0.46f, 1};
    const color front_bottom = t.selected() ? color{0.88f, 0.66f, 0.34f, 1} : color{0.80f, 0.60f, 0.30f, 1};
    // The outline is taken of tab and body united, so no dark line runs between them. The fill
    // that follows covers its inner half.
    c.fill(outline(unite({rounded_box({1.5f, 2.5f}, {7, 6}, 1), rounded_box({1.5f, 4}, {14.5f, 13.5f}, 1.2f)}), 1.1f), edge);
    c.fill(unite({rounded_box({1.5f, 2.5f}, {7, 6}, 1), rounded_box({1.5f, 4}, {14.5f, 13.5f}, 1.2f)}), back);
    // Selected, the front becomes a slanted flap that lets more of the back show, like an open
    // folder.
    const shape front = t.selected() ? polygon({{3.2f, 6.8f}, {15.5f, 6.8f}, {13.6f, 13.5f}, {1.5f, 13.5f}})
                                     : rounded_box({1.5f, 6.5f}, {14.5f, 13.5f}, 1.2f);
    c.fill(front, vertical_gradient(front_top, front_bottom, 6.5f, 13.5f));
    c.fill(intersect(front, segment({0, 7.1f}, {16, 7.1f}, 0.6f)), color{1, 1, 1, 0.35f});
    if (!with_plus) return;
    // The badge comes last and lies over the folder's corner; its dark rim of 0.6 units sets it
    // apart.
    c.fill(circle({11.8f, 11.2f}, 3.8f), edge);
    c.fill(circle({11.8f, 11.2f}, 3.2f), green);
    c.fill(unite({segment({10, 11.2f}, {13.6f, 11.2f}, 1.2f), segment({11.8f, 9.4f}, {11.8f, 13}, 1.2f)}), color{1, 1, 1, 1});
}

void draw_search(canvas& c, const tone& t, bool advanced) {
    // A faint glass under the lens, slightly larger than the ring's inner radius of 3.35 so that
    // no gap shows. It is not scaled, whereas the glyph is; the two match at 16 units.
    c.fill(circle({6.8f, 6.8f}, 3.5f), color{1, 1, 1, t.hover() ? 0.16f : 0.08f});
    draw_glyph(c, advanced ? unite({magnifier(), segment({11, 3.5f}, {15, 3.5f}, 1.2f), segment({13, 1.5f}, {13, 5.5f}, 1.2f)})
                           : magnifier(),
               t);
}

void draw_cancel_search(canvas& c, const tone& t) {
    const color disc = t.hover() ? color{0.78f, 0.79f, 0.82f, 1} : color{0.50f, 0.51f, 0.54f, 1};
    // The cross is cut out of the disc, so it shows whatever lies behind the image. The disc's
    // grey replaces the tone's own colour, and a selected one looks like the plain one.
    draw_glyph(c, subtract(circle(centre, 6), cross(2.6f, 1.6f)), {t.state, disc});
}

void draw_warning(canvas& c, bool small) {
    const float k = static_cast<float>(c.use_width()) / 16;
    // The small form starts its tip one unit lower, which makes a flatter triangle.
    const shape body = polygon({{8, small ? 2.5f : 1.5f}, {15, 14}, {1, 14}});
    c.fill(scaled(outline(body, 1.4f), k), edge);
    // The shape is scaled but the paint works in canvas units, so the gradient's end is scaled by
    // hand: 16 * k is the full height of a square canvas.
    c.fill(scaled(body, k), vertical_gradient(lighter(amber, 0.15f), amber, 0, 16 * k));
    c.fill(scaled(unite({segment({8, 6}, {8, 9.8f}, 1.7f), circle({8, 12}, 1)}), k), color{0.13f, 0.10f, 0.05f, 1});
}

void draw_error(canvas& c) {
    const float k = static_cast<float>(c.use_width()) / 16;
    c.fill(scaled(circle(centre, 7), k), edge);
    c.fill(scaled(circle(centre, 6.3f), k), vertical_gradient(lighter(red, 0.15f), red, 0, 16 * k));
    c.fill(scaled(cross(2.7f, 1.8f), k), color{1, 1, 1, 1});
}

// State 1 shows the given colour; any other state lightens it, so hover and selected look the
// same.
void draw_disc(canvas& c, const tone& t, color fill) {
    const float k = static_cast<float>(c.use_width()) / 16;
    c.fill(scaled(circle(centre, 5.4f), k), edge);
    c.fill(scaled(circle(centre, 4.8f), k), t.state == 1 ? fill : lighter(fill, 0.3f));
}

void draw_colour_grid(canvas& c) {
    const int columns = 12;
    const int rows = 8;
    // On the 192 by 128 canvas a swatch comes out as 16 by 16 units.
    const float cw = static_cast<float>(c.use_width()) / columns;
    const float ch = static_cast<float>(c.use_height()) / rows;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // Hue runs in half steps on a circle of 6, where 0 is red, 2 green and 4 blue. Column
            // 4 has hue 2: red and blue clamp to 0 and green to 1.
            const float hue = static_cast<float>(column) / columns * 6;
            // Brightness falls from 1 in the first row to about 0.26 in the last, so no row is
            // black. The last column uses it for greys in place of a hue.
            const float value = 1 - static_cast<float>(row) / rows * 0.85f;
            const color swatch = column == columns - 1
                                     ? color{value, value, value, 1}
                                     : color{value * std::clamp(std::abs(hue - 3) - 1, 0.0f, 1.0f),
                                             value * std::clamp(2 - std::abs(hue - 2), 0.0f, 1.0f),
                                             value * std::clamp(2 - std::abs(hue - 4), 0.0f, 1.0f), 1};
            c.fill(rounded_box({static_cast<float>(column) * cw, static_cast<float>(row) * ch},
                               {static_cast<float>(column + 1) * cw, static_cast<float>(row + 1) * ch}, 0.01f),
                   swatch);
        }
}

bool has(std::string_view name, std::string_view part) {
    return name.find(part) != std::string_view::npos;
}

// Files whose name names a glyph; the first part found wins.
struct named_glyph {
    std::string_view part;
    std::function<shape(std::string_view)> make;
};

// Built on the first call and kept. An entry is reached only if no earlier part occurs in the
// name, so "unlock" stands before "lock", "not_valid" before "valid", "unlink" before "link" and
// "nosound" before "sound".
const std::vector<named_glyph>& named_glyphs() {
    static const std::vector<named_glyph> glyphs{
        {"menu_bars", [](std::string_view) { return bars(3); }},
        {"row_major", scan_order},
        {"col_major", scan_order},
        {"align_", [](std::string_view n) {
             // The name's side picks the turn; "right" is asked first, and a name with none of the
             // three keeps the line on the left.
             return alignment(has(n, "right") ? pi : has(n, "top") ? pi / 2 : has(n, "bottom") ? -pi / 2 : 0);
         }},
        {"triangle", [](std::string_view n) { return rotated(triangle_right(), centre, direction_of(n)); }},
        {"go_to_top", [](std::string_view) { return unite({segment({3, 2.5f}, {13, 2.5f}, 1.6f), rotated(arrow_right(), {8, 9}, -pi / 2)}); }},
        {"scroll_", [](std::string_view n) { return rotated(triangle_right(), centre, direction_of(n)); }},
        {"_arrow", [](std::string_view n) { return rotated(triangle_right(), centre, direction_of(n)); }},
        {"_square", [](std::string_view n) {
             // The frame stays upright and just the triangle inside it is turned.
             return unite({outline(rounded_box({2, 2}, {14, 14}, 2), 1.2f),
                           rotated(polygon({{6.5f, 5}, {11, 8}, {6.5f, 11}}), centre, direction_of(n))});
         }},
        {"pause", [](std::string_view) { return unite({rounded_box({4.5f, 3.5f}, {7, 12.5f}, 0.6f), rounded_box({9, 3.5f}, {11.5f, 12.5f}, 0.6f)}); }},
        {"previous", [](std::string_view) { return unite({polygon({{12, 3.5f}, {5.5f, 8}, {12, 12.5f}}), rounded_box({3.5f, 3.5f}, {5, 12.5f}, 0.4f)}); }},
        {"next", [](std::string_view) { return unite({polygon({{4, 3.5f}, {10.5f, 8}, {4, 12.5f}}), rounded_box({11, 3.5f}, {12.5f, 12.5f}, 0.4f)}); }},
        {"play", [](std::string_view) { return triangle_right(); }},
        {"stop", [](std::string_view) { return rounded_box({4, 4}, {12, 12}, 1.2f); }},
        {"refresh", [](std::string_view) { return circular_arrow(); }},
        {"synch", [](std::string_view) { return circular_arrow(); }},
        {"loop", [](std::string_view) { return circular_arrow(); }},
        {"rotat", [](std::string_view) { return circular_arrow(); }},
        {"pingpong", [](std::string_view) { return unite({arrow_right(), rotated(arrow_right(), {8, 11}, pi)}); }},
        {"stopwatch", [](std::string_view) { return clock(); }},
        {"timer", [](std::string_view) { return clock(); }},
        {"freerun", [](std::string_view) { return clock(); }},
        {"unlock", [](std::string_view) { return padlock(true); }},
        {"lock", [](std::string_view) { return padlock(false); }},
        {"eye", [](std::string_view) { return eye(); }},
        {"preview", [](std::string_view) { return eye(); }},
        {"region", [](std::string_view) { return eye(); }},
        {"star", [](std::string_view) { return star(); }},
        {"preferred", [](std::string_view) { return star(); }},
        {"plus", [](std::string_view) { return plus(4.5f, 2); }},
        {"new", [](std::string_view) { return plus(4.5f, 2); }},
        {"create", [](std::string_view) { return plus(4.5f, 2); }},
        {"minus", [](std::string_view) { return segment({3.5f, 8}, {12.5f, 8}, 2); }},
        {"unfold", [](std::string_view) { return rotated(chevron_right(), centre, pi / 2); }},
        {"not_valid", [](std::string_view) { return cross(4, 2); }},
        {"delete", [](std::string_view) { return cross(4, 2); }},
        {"cancel", [](std::string_view) { return cross(4, 2); }},
        {"cut_", [](std::string_view) { return cross(4, 2); }},
        {"break", [](std::string_view) { return cross(4, 2); }},
        {"valid", [](std::string_view) { return check_mark(2); }},
        {"save", [](std::string_view) { return floppy(); }},
        {"export", [](std::string_view) { return tray_arrow(true); }},
        {"import", [](std::string_view) { return tray_arrow(false); }},
        {"download", [](std::string_view) { return tray_arrow(false); }},
        {"unlink", [](std::string_view) { return chain(true); }},
        {"link", [](std::string_view) { return chain(false); }},
        {"configure", [](std::string_view) { return gear(); }},
        {"settings", [](std::string_view) { return gear(); }},
        {"tools", [](std::string_view) { return gear(); }},
        {"calibration", [](std::string_view) { return gear(); }},
        {"power", [](std::string_view) { return power(); }},
        {"auto_run", [](std::string_view) { return power(); }},
        {"camera", [](std::string_view) { return camera(); }},
        {"snapshot", [](std::string_view) { return camera(); }},
        {"grid", [](std::string_view) { return grid_glyph(); }},
        {"matrix", [](std::string_view) { return grid_glyph(); }},
        {"thumbnail", [](std::string_view) { return grid_glyph(); }},
        {"mute", [](std::string_view) { return speaker_muted(); }},
        {"volumeoff", [](std::string_view) { return speaker_muted(); }},
        {"nosound", [](std::string_view) { return speaker_muted(); }},
        {"audio", [](std::string_view) { return speaker_waves(); }},
        {"volume", [](std::string_view) { return speaker_waves(); }},
        {"sound", [](std::string_view) { return speaker_waves(); }},
        {"flip", [](std::string_view) { return mirrored_triangles(false); }},
        {"flop", [](std::string_view) { return mirrored_triangles(true); }},
        {"keyframe", [](std::string_view) { return diamond(); }},
        {"snowflake", [](std::string_view) { return asterisk(); }},
        {"freeze", [](std::string_view) { return asterisk(); }},
        {"measurement", [](std::string_view) { return ruler(); }},
        {"distance", [](std::string_view) { return ruler(); }},
        {"pop_up", [](std::string_view) { return pop_up(); }},
        {"media", [](std::string_view) { return picture_frame(); }},
        {"video", [](std::string_view) { return picture_frame(); }},
        {"image", [](std::string_view) { return picture_frame(); }},
        {"home", [](std::string_view) { return house(); }},
        {"back", [](std::string_view) { return rotated(arrow_right(), centre, pi); }},
        {"go_", [](std::string_view) { return unite({outline(circle(centre, 6.5f), 1.2f), scaled(arrow_right(), 0.75f)}); }},
        {"up_", [](std::string_view) { return rotated(chevron_right(), centre, 3 * pi / 2); }},
        {"down_", [](std::string_view) { return rotated(chevron_right(), centre, pi / 2); }},
        {"left_", [](std::string_view) { return rotated(chevron_right(), centre, pi); }},
        {"right_", [](std::string_view) { return chevron_right(); }},
        {"help", [](std::string_view) {
             // A question mark: the hook starts at the left, passes over the top and curls back to
             // the stem, with a dot below.
             return unite({arc({8, 6}, 2.8f, pi, 2.6f * pi, 1.7f), segment({8, 8.8f}, {8, 10}, 1.7f), circle({8, 12.8f}, 1.1f)});
         }},
    };
    return glyphs;
}

// Title-bar buttons: a round plate with a small glyph.
const std::vector<named_glyph>& title_buttons() {
    // This table is searched before the general one, so "unfold_on" and "help_icon" get a plate
    // although "unfold" and "help" are parts there.
    static const std::vector<named_glyph> buttons{
        {"widget_minimize", [](std::string_view) { return segment({5.2f, 10.5f}, {10.8f, 10.5f}, 1.5f); }},
        {"widget_maximize", [](std::string_view) { return outline(rounded_box({5.2f, 5.2f}, {10.8f, 10.8f}, 0.8f), 1.3f); }},
        {"widget_close", [](std::string_view) { return cross(2.7f, 1.5f); }},
        {"widget_pin", [](std::string_view) { return unite({circle({8, 6.2f}, 2.2f), segment({8, 8}, {8, 12}, 1.3f)}); }},
        {"close_pin", [](std::string_view) {
             // The same pin as above, tilted by an eighth of a turn; the one below has a hollow
             // head instead.
             return rotated(unite({circle({8, 6.2f}, 2.2f), segment({8, 8}, {8, 12}, 1.3f)}), centre, pi / 4);
         }},
        {"free_pin", [](std::string_view) {
             return unite({outline(circle({8, 6.2f}, 2.2f), 1.1f), segment({8, 8.5f}, {8, 12}, 1.3f)});
         }},
        {"unfold_on", [](std::string_view) { return polyline({{5, 6.5f}, {8, 9.5f}, {11, 6.5f}}, 1.5f); }},
        {"unfold_off", [](std::string_view) { return polyline({{6.5f, 5}, {9.5f, 8}, {6.5f, 11}}, 1.5f); }},
        {"help_icon", [](std::string_view) {
             return unite({arc({8, 6.4f}, 2.2f, pi, 2.6f * pi, 1.4f), segment({8, 8.6f}, {8, 9.4f}, 1.4f), circle({8, 11.6f}, 0.9f)});
         }},
    };
    return buttons;
}

// The size is read from the name, and the big forms are asked first. It sets the canvas, and
// through its width the scale of the glyph: 14 gives k = 0.875.
int size_of_use(std::string_view name) {
    if (has(name, "_big") || has(name, "big_") || has(name, "cancelbig")) return 32;
    if (has(name, "_14")) return 14;
    if (has(name, "_8")) return 8;
    return 16;
}

skin_look glyph_look(std::string_view name, const tone& t) {
    const int size = size_of_use(name);
    for (const named_glyph& candidate : title_buttons())
        if (has(name, candidate.part)) {
            // Pressed close buttons turn red. The pin test is needed because "close_pin" contains
            // "close" too and should keep the accent.
            const color pressed = has(name, "close") && !has(name, "pin") ? red : accent;
            // The glyph is made now and stored in the closure. The name is a view of someone
            // else's text, so the closure must not keep it for the later drawing.
            return {size, size, [glyph = candidate.make(name), t, pressed](canvas& c) {
                        draw_title_button(c, t, glyph, pressed);
                    }};
        }
    for (const named_glyph& candidate : named_glyphs())
        if (has(name, candidate.part))
            return {size, size, [glyph = candidate.make(name), t](canvas& c) { draw_glyph(c, glyph, t); }};
    return {size, size, [t](canvas& c) { draw_glyph(c, neutral_mark(), t); }};
}

}  // namespace

// Runs from special names to general ones and ends at the first match. The closures hold copies of
// the tone and of the flags read from the name, so they can be called after the name is gone.
skin_look look_for(std::string_view name, int state) {
    const tone t = tone_for(state);
    // The two excluded prefixes carry a glyph instead of a button face and go on to the tests
    // below.
    if (name.starts_with("button_") && !name.starts_with("button_clip") && !name.starts_with("button_keyframe"))
        return {48, 20, [t](canvas& c) { draw_button(c, t); }};
    if (has(name, "_bar_"))
        return {64, 16, [t, round = has(name, "round"), invalid = has(name, "invalid")](canvas& c) {
                    draw_title_bar(c, t, round, invalid);
                }};
    // Has to come before the glyph tables, where "scroll_" would turn the selected knob into a
    // triangle.
    if (name.starts_with("widget_scroll")) return {16, 16, [t](canvas& c) { draw_scroll_knob(c, t); }};
    if (name.starts_with("skin_check")) return {16, 16, [t](canvas& c) { draw_check_box(c, t); }};
    if (name.starts_with("resize")) return {16, 16, [t](canvas& c) { draw_resize_grip(c, t); }};
    // Its name contains "grid", which the glyph table would answer with the small grid symbol.
    if (name == "grid_color.png") return {192, 128, [](canvas& c) { draw_colour_grid(c); }};
    // Draws nothing on purpose: a new canvas is fully transparent.
    if (name == "transparent.png") return {16, 16, [](canvas&) {}};
    // Tested before the tables, where "new" would give a bare plus sign.
    if (name.starts_with("new_folder")) return {16, 16, [t](canvas& c) { draw_folder(c, t, true); }};
    if (name.starts_with("folder")) return {16, 16, [t](canvas& c) { draw_folder(c, t, false); }};
    if (name.starts_with("multiple_file")) return {16, 16, [t](canvas& c) { draw_file(c, t, true); }};
    if (name.starts_with("single_file") || name == "file.png") return {16, 16, [t](canvas& c) { draw_file(c, t, false); }};
    // Must stand before the wider search test, which its name would also pass.
    if (name.starts_with("cancel_search")) return {16, 16, [t](canvas& c) { draw_cancel_search(c, t); }};
    if (has(name, "search"))
        return {16, 16, [t, advanced = has(name, "advanced")](canvas& c) { draw_search(c, t, advanced); }};
    if (has(name, "warning")) return {size_of_use(name), size_of_use(name), [small = has(name, "_14")](canvas& c) { draw_warning(c, small); }};
    if (name == "error.png") return {16, 16, [](canvas& c) { draw_error(c); }};
    // Fixed colours and state 1, so the row's state has no influence on these two marks. Just the
    // exact names are caught; longer names with the same words are left to the glyph table and
    // drawn in the tone's colour.
    if (name == "valid.png") return {16, 16, [](canvas& c) { draw_glyph(c, check_mark(2.2f), {1, green}); }};
    if (name == "not_valid.png") return {16, 16, [](canvas& c) { draw_glyph(c, cross(4, 2.2f), {1, red}); }};
    if (has(name, "record") || has(name, "render"))
        return {size_of_use(name), size_of_use(name), [t](canvas& c) { draw_disc(c, t, red); }};
    return glyph_look(name, t);
}

}  // namespace kelm::skin_generator
