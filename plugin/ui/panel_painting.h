// The paint of the editor window: the panel's elements in their order, the
// pixels each one covers at a client size, and the direct paint, which draws
// every element that reaches the area afresh into a new off-screen bitmap and
// copies it to the device context. The window paints through its kept layers
// (panel_layers.h) and falls back on the direct paint when it cannot keep them.
#pragma once

#include <windows.h>

#include <gdiplus.h>

#include <cstdint>

#include "panel_elements.h"
#include "panel_geometry.h"
#include "panel_state.h"

namespace vk {

// The whole panel, in drawing order.
const PanelElementList& panelElements();

// The pixels that a logical rectangle covers in a client area of width by
// height, antialiased edges included, within the client area.
RECT pixelArea(const LogicalRect& rect, LONG width, LONG height);
// Whether an element's pixels at that size reach into the area.
bool elementReaches(const PanelElement& element, const RECT& area, LONG width, LONG height);
// The areas of a moving part at that size: writes at most `capacity` and
// answers how many.
int partArea(int part, LONG width, LONG height, RECT* out, int capacity);
constexpr int kMaxPartRects = 4;

// The areas that look different in `now` from `before`, in pixels: writes at
// most `capacity` and answers how many, or kWholeArea when the whole client
// area is to be painted (a new size, or a change of most of the panel).
int changedArea(const PanelState& now, const PanelState& before, RECT* out, int capacity);
constexpr int kWholeArea = -1;
constexpr int kMaxChangedAreas = kNumPanelParts * kMaxPartRects;

// The part within `area` of the picture in `picture`, of the size, copied to
// a client area of width by height, stretched over it when their sizes differ;
// false when a call failed, and the area may not show the picture.
bool showPicture(HDC dc, const RECT& area, HDC picture, PictureSize size, LONG width, LONG height);
// The same from pixels in memory, top row first, `stride` bytes apart; false
// also when they are not the picture's rows, and nothing is shown.
bool showPixels(HDC dc, const RECT& area, const uint32_t* pixels, INT stride, PictureSize size, LONG width,
                LONG height);

// Makes graphics drawn into a bitmap of width by height a painter of the panel:
// antialiased, the logical panel stretched over the whole bitmap, its texts
// in the kept fonts, if any, its failures noted in `failed`, if given.
Painter panelPainter(Gdiplus::GpGraphics* graphics, LONG width, LONG height, PanelFonts* fonts, bool* failed);

// Draws the part within `area` (in pixels) of the panel in the state, with the
// pixels a paint of the whole panel has there; nothing unless the state's
// client area has a width and a height. False when a call failed, and the
// area may not show the state.
bool paintPanelDirect(const PanelState& state, HDC dc, const RECT& area);

} // namespace vk
