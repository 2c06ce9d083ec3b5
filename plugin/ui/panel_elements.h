// The panel as an ordered list of elements: what a paint of the whole panel
// draws, in its order. Each element is still (the client size alone decides
// its pixels) or shows one moving part, and says where its pixels lie, so
// that a paint can draw again only the elements that reach what changed.
#pragma once

#include <initializer_list>

#include "painter.h"
#include "panel_state.h"

namespace vk {

// A rectangle in logical panel units.
struct LogicalRect {
    float x, y, w, h;
};

using DrawElement = void (*)(const Painter& painter, const PanelState& state, int arg);

struct PanelElement {
    DrawElement draw;
    int arg;
    int part; // kStillPart, or the moving part it shows
    // Where its pixels lie, pen widths included; antialiasing is added when
    // they are turned into pixels.
    LogicalRect rects[4];
    int numRects;
};

struct PanelElementList {
    static constexpr int kCapacity = 72;
    PanelElement items[kCapacity];
    int count = 0;

    void add(DrawElement draw, int arg, int part, std::initializer_list<LogicalRect> rects)
    {
        PanelElement& element = items[count++];
        element.draw = draw;
        element.arg = arg;
        element.part = part;
        element.numRects = 0;
        for (const LogicalRect& rect : rects)
            element.rects[element.numRects++] = rect;
    }
};

} // namespace vk
