// The knob row of the panel: the four rotary knobs (input, second harmonic,
// third harmonic, output) with their captions, scale, body, pointer, range
// labels, value box and focus mark, and the dividers between them.
#pragma once

#include "editor_window.h"
#include "painter.h"

namespace vk {

// Reads the knobs' values through the window's bridge at every call.
void drawKnobRow(const Painter& painter, const EditorWindow& window);

} // namespace vk
