// The panel kept between paints, for one client size: the still layers, every
// still element drawn once into memory, and the frame, the pixels the window
// shows, in a DIB section that GDI copies to the window. A paint draws again
// only the moving parts that changed, over the still layers, and copies the
// area it was asked for. Moving parts whose pixels touch are drawn together.
#pragma once

#include <windows.h>

#include <gdiplus.h>

#include <cstdint>

#include "dib_surface.h"
#include "panel_painting.h"
#include "panel_state.h"

namespace vk {

struct PanelLayers {
    LONG width; // the picture size they were drawn at; 0 while there are none
    LONG height;
    uint32_t* still; // premultiplied ARGB, top row first
    DibSurface frame;
    Gdiplus::GpBitmap* frameImage;
    Gdiplus::GpGraphics* frameGraphics;
    PanelFonts fonts;
    RECT partRects[kNumPanelParts][kMaxPartRects];
    int numPartRects[kNumPanelParts];
    int groupOf[kNumPanelParts];
    int firstElement[kNumPanelParts]; // of each group: where its drawing starts
    // Of each group: the elements drawn again with it, from its first one on,
    // and whether each reaches beyond it and is clipped to it.
    struct Redraw {
        uint8_t element;
        bool clipped;
    };
    Redraw redraws[kNumPanelParts][PanelElementList::kCapacity];
    int numRedraws[kNumPanelParts];
    PanelState frameState;
    bool frameKnown;
    // The last failure to build or redraw the layers, which left them
    // released: at that picture size none is built again for a while.
    bool failed;
    PictureSize failedSize;
    ULONGLONG failedAt; // by the paint's clock
};
constexpr ULONGLONG kRetryAfterFailureMs = 1000;

// Milliseconds from a fixed time, as GetTickCount64 counts them: how a paint
// tells that the wait after a failure has passed. Tests set a clock of their
// own. It is read only after a failure.
using PaintClock = ULONGLONG(WINAPI*)();
// Whether the wait after a failure at `failedAt` has passed.
inline bool waitHasPassed(PaintClock clock, ULONGLONG failedAt) { return clock() - failedAt >= kRetryAfterFailureMs; }

// Paints the part within `area` of the panel in the state from the layers,
// drawing them first when the picture size is new. False, with nothing drawn
// and nothing kept, when the layers cannot be had or a call drawing them
// failed; for a while after that, at the same size, false at once. False too
// when the copy to the device failed, with the layers kept.
bool paintPanelLayers(PanelLayers& layers, const PanelState& state, HDC dc, const RECT& area,
                      PaintClock clock = GetTickCount64);
// Frees the bitmaps and their GDI+ objects; the layers are empty afterwards,
// with no failure noted.
void releasePanelLayers(PanelLayers& layers);

} // namespace vk
