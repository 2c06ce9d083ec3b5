// The straightforward paint of the whole panel, every layer drawn afresh from
// the window's fields and its bridge: the pixels every paint of the editor has.
#pragma once

#include <windows.h>

#include "editor_window.h"

namespace oracle {

// Paints the whole panel stretched over width by height pixels of the DC.
void paintPanelOracle(const vk::EditorWindow& window, HDC dc, LONG width, LONG height);

} // namespace oracle
