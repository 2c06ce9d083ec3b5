#include "edit_bridge.h"

#include "controller.h"
#include "parameters.h"

namespace vk {

using namespace Steinberg;

namespace {

constexpr const char* kMeterRequestId = "VreskelMeterRequest";

// The IDs the editor may change: those with a parameter object, bypass excluded.
bool isEditable(uint32_t id) { return id < kNumTableParams && id != kSerialRouting && id != kBoldMode; }

} // namespace

float bridgeGetPlainValue(Controller* context, uint32_t id)
{
    if (id >= kNumTableParams)
        return 0.0f;
    if (id == kSerialRouting || id == kBoldMode)
        return kParamDefault[id];
    return normalizedToPlain(id, context->getParamNormalized(id));
}

void bridgeSetPlainValue(Controller* context, uint32_t id, float plain)
{
    if (!isEditable(id))
        return;
    const double normalized = plainToNormalized(id, plain);
    // Our own value first, so the editor shows it even when no host listens.
    context->setParamNormalized(id, normalized);
    context->performEdit(id, normalized);
}

void bridgeSetEditing(Controller* context, uint32_t id, bool begin)
{
    if (!isEditable(id))
        return;
    if (begin)
        context->beginEdit(id);
    else
        context->endEdit(id);
}

void bridgeRequestMeters(Controller* context, float* input, float* output)
{
    if (Vst::IMessage* request = context->allocateMessage()) {
        request->setMessageID(kMeterRequestId);
        // A peer that answers at once has stored its reply before this returns.
        context->sendMessage(request);
        request->release();
    }
    *input = context->inputMeter.exchange(0.0f);
    *output = context->outputMeter.exchange(0.0f);
}

} // namespace vk
