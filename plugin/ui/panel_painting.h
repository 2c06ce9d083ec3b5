// The paint of the editor window: the whole panel drawn afresh from the
// window's state into an off-screen bitmap of the client size, then copied to
// the device context in one piece. Nothing is kept between paints.
#pragma once

#include <windows.h>

#include "editor_window.h"

namespace vk {

// Draws the panel stretched over width by height pixels of the device context;
// draws nothing unless both are greater than 0.
void paintPanel(const EditorWindow& window, HDC dc, LONG width, LONG height);

} // namespace vk
