// The editor's only way to the controller: plain parameter values in and out,
// edit brackets, and the meter peaks. The editor window calls through a copy
// of this table and knows nothing of the VST 3 interfaces.
#pragma once

#include <cstdint>

namespace vk {

class Controller;

struct EditorBridge {
    Controller* context;
    float (*getPlainValue)(Controller* context, uint32_t id);
    void (*setPlainValue)(Controller* context, uint32_t id, float plain);
    void (*setEditing)(Controller* context, uint32_t id, bool begin);
    void (*requestMeters)(Controller* context, float* input, float* output);
};
static_assert(sizeof(EditorBridge) == 5 * sizeof(void*), "the bridge is five words");

// The ID's plain value, always within its range; IDs 4 and 10 give their
// defaults, IDs above 12 give 0.
float bridgeGetPlainValue(Controller* context, uint32_t id);
// Clamps (a non-finite value counts as the default), stores the value in the
// controller, then reports it to the host as an edit. IDs 4, 10 and above 12
// do nothing.
void bridgeSetPlainValue(Controller* context, uint32_t id, float plain);
// Begins or ends the host's edit of the ID; IDs 4, 10 and above 12 do nothing.
void bridgeSetEditing(Controller* context, uint32_t id, bool begin);
// Asks the processor for its peaks, then hands out and clears the peaks the
// controller last received (0 and 0 when no reply came since the last call).
void bridgeRequestMeters(Controller* context, float* input, float* output);

} // namespace vk
