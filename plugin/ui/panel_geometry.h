// The stretch between the panel and the pixels that show it: the logical
// panel over a client area, and the picture a paint draws of it, which GDI
// stretches or shrinks to the client area where the two sizes differ. The
// paint, the input and the window all map through these.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vk {

// The panel's size in logical units; the view asks the host for this size
// times the content scale.
constexpr int32_t kEditorWidth = 880;
constexpr int32_t kEditorHeight = 520;

// Pixels per logical unit on each axis for a client area of width by height
// pixels: the paint's world scale, each ratio formed in single precision.
struct PanelScale {
    float x;
    float y;
};
PanelScale panelScale(LONG width, LONG height);

// The largest picture a paint draws of the panel, the panel at scale 4, and
// the smallest, an eighth of the panel on each axis, far below any scale a
// host sets. A client area beyond them on an axis shows the picture
// stretched or shrunk by GDI: above, what a paint draws and keeps stays
// bounded whatever size the host sets; below, where a line or a glyph, which
// GDI+ keeps about a pixel thick, would reach beyond the pixels its
// rectangle covers, the kept layers still serve every change.
constexpr LONG kMaxPictureWidth = 4 * kEditorWidth;
constexpr LONG kMaxPictureHeight = 4 * kEditorHeight;
constexpr LONG kMinPictureWidth = kEditorWidth / 8;
constexpr LONG kMinPictureHeight = kEditorHeight / 8;
struct PictureSize {
    LONG width;
    LONG height;
};
// The size of the panel's picture for a client area of width by height.
PictureSize pictureSize(LONG width, LONG height);

// The pixels of a grid of `toWidth` by `toHeight` that show any of `rect` of
// one of `fromWidth` by `fromHeight` stretched over it (picture to client
// area, or the reverse), with a pixel more on every side for where GDI's
// stretch samples.
RECT mapArea(const RECT& rect, LONG toWidth, LONG toHeight, LONG fromWidth, LONG fromHeight);

} // namespace vk
