// The paint of the editor window: the panel, or the part of it that waits to
// be painted, drawn afresh from the window's state into an off-screen bitmap
// of the client size, then copied to the device context in one piece. No GDI+
// object is kept between paints.
#pragma once

#include <windows.h>

#include "editor_window.h"

namespace vk {

// Draws the part within `area` (in pixels) of the panel stretched over width by
// height pixels of the device context, with the pixels a paint of the whole
// panel has there; draws nothing unless both are greater than 0.
void paintPanel(const EditorWindow& window, HDC dc, LONG width, LONG height, const RECT& area);

// The pixels that a VU meter (0 input, 1 output) covers in a client area of
// width by height, its outline and antialiasing included. Empty where the panel
// is drawn smaller than at the smallest content scale: there a meter's edge
// may share pixels with its neighbours.
RECT meterArea(int meter, LONG width, LONG height);
// The smallest rectangle that holds both meters' areas; empty with them.
RECT metersBox(LONG width, LONG height);

} // namespace vk
