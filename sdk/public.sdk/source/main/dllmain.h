// The module entry of a VST 3 plug-in on Windows (dllmain.cpp): the instance handle it
// records, the exported InitDll/ExitDll, and the two hooks every plug-in defines.
#pragma once

#include <windows.h>

// Called by InitDll on the first load and by ExitDll on the last unload; each plug-in
// module defines both.
bool InitModule ();
bool DeinitModule ();

extern "C" {
// Count the loads of the module; the host calls them after LoadLibrary and before
// FreeLibrary.
bool InitDll ();
bool ExitDll ();
}

// The module's own instance handle, recorded when the DLL is attached to the process.
extern HINSTANCE ghInst;
extern void* moduleHandle;
