// The module's factory: its information, its class entries in class index
// order, and the exported GetPluginFactory that builds it on demand.
#include <new>

#include "public.sdk/source/main/pluginfactory.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/vsttypes.h"

#include "class_ids.h"
#include "controller.h"
#include "processor.h"

using namespace Steinberg;

namespace vk {
namespace {

struct ClassEntry {
    PClassInfo2 info;
    FUnknown* (*create)(void*);
};

// The version is the one of the SDK headers the module is really built with.
constexpr const char8* kSdkVersion = kVstVersionString;

// Class index order; built once, on the first GetPluginFactory.
const ClassEntry* classEntries(size_t& count)
{
    static const ClassEntry entries[] = {
        {PClassInfo2(kProcessorUID.toTUID(), PClassInfo::kManyInstances, kVstAudioEffectClass, "Vreskel",
                     Vst::kDistributable, Vst::PlugType::kFxDistortion, "", "1.0.0", kSdkVersion),
         createProcessorInstance},
        {PClassInfo2(kControllerUID.toTUID(), PClassInfo::kManyInstances, kVstComponentControllerClass,
                     "Vreskel", 0, "", "", "1.0.0", kSdkVersion),
         createControllerInstance},
    };
    count = sizeof entries / sizeof entries[0];
    return entries;
}

} // namespace
} // namespace vk

extern "C" IPluginFactory* PLUGIN_API GetPluginFactory()
{
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static const PFactoryInfo factoryInfo("Morvane", "", "", PFactoryInfo::kUnicode);
    auto* factory = new (std::nothrow) CPluginFactory(factoryInfo);
    if (!factory)
        return nullptr;
    gPluginFactory = factory;
    size_t count = 0;
    const vk::ClassEntry* entries = vk::classEntries(count);
    for (size_t i = 0; i < count; ++i)
        factory->registerClass(&entries[i].info, entries[i].create, nullptr);
    return factory;
}
