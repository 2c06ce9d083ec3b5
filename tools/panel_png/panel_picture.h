// The editor panel of a window, painted afresh and saved as a PNG file.
#pragma once

#include <windows.h>

#include "editor_window.h"

namespace panel_png {

enum class SaveResult {
    kSaved,
    kNotDrawn,   // a drawing call failed: the picture would have holes
    kNotWritten, // the file could not be written
};

// Paints the window's panel at its client size and saves it at `path`. Unless
// it is saved, no file is left at the path: a picture there would pass for
// this one.
SaveResult savePanel(const vk::EditorWindow& window, const wchar_t* path);

} // namespace panel_png
