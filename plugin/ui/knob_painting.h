// The knob row of the panel: the four rotary knobs (input, second harmonic,
// third harmonic, output) with their captions, scale, body, pointer, range
// labels, value box and focus mark, and the dividers between them.
#pragma once

#include "panel_elements.h"

namespace vk {

// Appends the row's elements, knob by knob, in their drawing order.
void addKnobRow(PanelElementList& list);

} // namespace vk
