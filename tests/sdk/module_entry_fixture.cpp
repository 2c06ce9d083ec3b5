// A minimal module around the SDK's module entry: it counts how often the entry runs
// the module hooks and shows the instance handle the entry recorded.
#include "public.sdk/source/main/dllmain.h"

#include "pluginterfaces/base/ipluginbase.h"

namespace {
int initModuleCalls = 0;
int deinitModuleCalls = 0;
} // namespace

bool InitModule ()
{
    ++initModuleCalls;
    return true;
}

bool DeinitModule ()
{
    ++deinitModuleCalls;
    return true;
}

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory ()
{
    return nullptr;
}

extern "C" {
__declspec (dllexport) int fixtureInitModuleCalls ()
{
    return initModuleCalls;
}

__declspec (dllexport) int fixtureDeinitModuleCalls ()
{
    return deinitModuleCalls;
}

__declspec (dllexport) void* fixtureInstanceHandle ()
{
    return ghInst;
}

__declspec (dllexport) void* fixtureModuleHandle ()
{
    return moduleHandle;
}
}
