#include "public.sdk/source/main/dllmain.h"

#include "pluginterfaces/base/ftypes.h"

HINSTANCE ghInst = nullptr;
void* moduleHandle = nullptr;

namespace {
// Hosts call InitDll and ExitDll in pairs, on one thread at a time.
Steinberg::int32 moduleCounter = 0;
} // namespace

bool InitDll ()
{
    if (++moduleCounter == 1)
        return InitModule ();
    return true;
}

bool ExitDll ()
{
    // An unbalanced call must not push the counter below zero, or the next InitDll
    // would not run InitModule.
    if (moduleCounter == 0)
        return false;
    if (--moduleCounter == 0)
        return DeinitModule ();
    return true;
}

// The runtime's start-up code calls DllMain by its C name.
extern "C" BOOL WINAPI DllMain (HINSTANCE hInst, DWORD dwReason, LPVOID /*lpvReserved*/)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        ghInst = hInst;
        moduleHandle = hInst;
    }
    return TRUE;
}
