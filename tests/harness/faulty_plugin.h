// A stand-in plug-in for the check sequence: the real processor and controller
// behind a factory of the test's own, with at most one fault injected, so that
// Provask's checks meet a plug-in that misbehaves in exactly one way.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

namespace faulty {

enum class Fault
{
    none,
    vendorName,           // the vendor reads "Morvane Audio": the name, but no zero byte after it
    parameterOrder,       // parameter indexes 3 and 4 swapped
    emptyTitle,           // the Mix parameter (index 7) has no title
    nonFiniteDefault,     // the bypass (index 11) has a default that is not a number
    acceptsRouting,       // the controller takes setParamNormalized for ID 4
    acceptsBoldMode,      // the controller takes setParamNormalized for ID 10
    latency,              // one sample more than the dry delay
    gainHigh,             // once the output gain is off 0 dB, the output is 0.0012 dB louder
    gainLow,              // ... or 0.0012 dB quieter
    boldQueueChanges,     // a queue for ID 10 changes every later output
    oversizedState,       // getState writes one byte after the record
    refusesEditedState,   // setState refuses a record asking for ID 4 at 0 instead of constraining it
    keepsRouting,         // setState keeps ID 4 at 0 from such a record
    acceptsForeignMagic,  // setState takes a record with the magic "VK12"
    acceptsShortState,    // setState takes anything shorter than a record
    oneComponentState,    // the controller refuses every setComponentState after its first
};

// A factory with the processor at class index 0 and the controller at index 1,
// holding one reference for the caller.
Steinberg::IPluginFactory* createFactory (Fault fault);

} // namespace faulty
