#include "public.sdk/source/main/dllmain.h"

#include "pluginterfaces/base/ftypes.h"

// The statically linked C++ runtime's release of its own allocations (its
// emergency exception pool); libstdc++ defines it but declares it in no header.
namespace __gnu_cxx {
void __freeres ();
}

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
extern "C" BOOL WINAPI DllMain (HINSTANCE hInst, DWORD dwReason, LPVOID lpvReserved)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        ghInst = hInst;
        moduleHandle = hInst;
    }
    // Unloaded by FreeLibrary (lpvReserved null; at the process's end nothing
    // needs freeing): the runtime linked into the module gives back what it
    // allocated at load, or every load by a host that scans its plug-ins
    // would leak it.
    else if (dwReason == DLL_PROCESS_DETACH && !lpvReserved)
    {
        __gnu_cxx::__freeres ();
    }
    return TRUE;
}
