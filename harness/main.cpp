// Provask: loads a Vreskel module, runs the named checks against it as a minimal
// VST 3 host on one thread, and prints a one-line JSON summary when all pass.
//
// Exit codes: 0 every check passed, 1 a check failed, 2 no module named.

#include "check_report.h"
#include "check_sequence.h"
#include "harness_run.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
static const char kArchitecture[] = "x86_64";
#else
#error "Provask is built for Windows x86-64"
#endif

namespace {

using ModuleEntryProc = bool (*) ();
using GetFactoryProc = Steinberg::IPluginFactory* (PLUGIN_API*) ();

template <typename Proc>
Proc findExport (HMODULE module, const char* name)
{
    // Through void* so that the compiler accepts the change of function type.
    return reinterpret_cast<Proc> (reinterpret_cast<void*> (GetProcAddress (module, name)));
}

void releaseStream (Steinberg::MemoryStream* stream)
{
    if (stream)
        stream->release ();
}

} // namespace

int main (int argc, char** argv)
{
    // Every line ends in a bare line feed: in text mode the C runtime writes CR LF.
    _setmode (_fileno (stdout), _O_BINARY);
    _setmode (_fileno (stderr), _O_BINARY);

    if (argc < 2)
        return 2;

    provask::HarnessRun run;
    // The option is matched on the narrow arguments, exactly and case-sensitively;
    // without a path after it there is no state phase.
    if (argc >= 4)
    {
        if (std::strcmp (argv[2], "--write-state") == 0)
            run.stateAction = provask::StateFileAction::write;
        if (std::strcmp (argv[2], "--read-state") == 0)
            run.stateAction = provask::StateFileAction::read;
    }

    // Paths come from the wide command line, so that any file name loads.
    int wideCount = 0;
    LPWSTR* wideArgs = CommandLineToArgvW (GetCommandLineW (), &wideCount);
    if (!wideArgs || wideCount < 2)
        failCheck ("Unicode arguments");
    ++passedChecks;
    if (wideCount >= 4)
        run.stateFilePath = wideArgs[3];

    HMODULE module = LoadLibraryW (wideArgs[1]);
    // Taken before LocalFree, which may overwrite the thread's last error.
    const DWORD loadError = GetLastError ();
    LocalFree (wideArgs);
    if (!module)
    {
        std::fprintf (stderr, "Windows LoadLibrary error: %lu\n", static_cast<unsigned long> (loadError));
        failCheck ("DLL loads");
    }
    ++passedChecks;

    const ModuleEntryProc initDll = findExport<ModuleEntryProc> (module, "InitDll");
    if (!initDll || !initDll ())
        failCheck ("DLL entry");
    ++passedChecks;

    const GetFactoryProc getPluginFactory = findExport<GetFactoryProc> (module, "GetPluginFactory");
    if (!getPluginFactory)
        failCheck ("Factory export");
    ++passedChecks;
    run.factory = getPluginFactory ();
    // An export that hands out no factory is no factory export.
    if (!run.factory)
        failCheck ("Factory export");

    provask::runCheckSequence (run);

    // Teardown: every plug-in reference goes before the module is left.
    run.processor->release ();
    run.controller->release ();
    run.component->release ();
    run.factory->release ();
    run.processor = nullptr;
    run.controller = nullptr;
    run.component = nullptr;
    run.factory = nullptr;

    const ModuleEntryProc exitDll = findExport<ModuleEntryProc> (module, "ExitDll");
    if (!exitDll || !exitDll ())
        failCheck ("DLL exit");
    ++passedChecks;
    FreeLibrary (module);

    std::printf ("{\"architecture\":\"%s\",\"passed\":%u,\"harmonic_gain_db\":%.9f,"
                 "\"fundamental_change_db\":%.9f}\n",
                 kArchitecture, static_cast<unsigned> (passedChecks), run.harmonicGainDb,
                 run.fundamentalChangeDb);

    // Provask's own objects may outlive the module.
    releaseStream (run.savedStream);
    releaseStream (run.exportStream);
    releaseStream (run.constrainedStream);
    releaseStream (run.editedStream);
    releaseStream (run.foreignMagicStream);
    releaseStream (run.shortStream);
    run.signal = {};
    run.base = {};
    run.boosted = {};
    run.solo = {};
    run.bypassed = {};
    run.reference = {};
    run.probe = {};
    run.changes->release ();
    // The SDK's host context ignores release; it is released once, then deleted.
    run.hostContext->release ();
    delete run.hostContext;
    return 0;
}
