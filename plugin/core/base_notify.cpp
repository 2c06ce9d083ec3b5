/*
 * Passes a message to the SDK's ComponentBase::notify, but refuses a "TextMessage" that has no
 * attribute list with kResultFalse.
 */
#include "base_notify.h"

#include <cstring>

namespace vk {

using namespace Steinberg;

tresult baseNotify(Vst::ComponentBase& component, Vst::IMessage* message)
{
    if (message) {
        const char* id = message->getMessageID();
        if (id && std::strcmp(id, "TextMessage") == 0 && !message->getAttributes())
            return kResultFalse;
    }
    // The qualified name calls the base version directly, so an override of notify that calls this
    // function does not recurse into itself.
    return component.Vst::ComponentBase::notify(message);
}

} // namespace vk
