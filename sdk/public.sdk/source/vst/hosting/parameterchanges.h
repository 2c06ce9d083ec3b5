// Steinberg::Vst::ParameterChanges and ParameterValueQueue: the host's side of the
// parameter change list handed to IAudioProcessor::process. Debian's copy of the
// VST 3 SDK lacks them; this is the project's own version with the SDK's names.
#pragma once

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <vector>

namespace Steinberg {
namespace Vst {

// The points of one parameter for one block, kept in ascending sample offset.
class ParameterValueQueue : public IParamValueQueue
{
public:
    explicit ParameterValueQueue (ParamID paramID);
    virtual ~ParameterValueQueue ();

    ParamID PLUGIN_API getParameterId () SMTG_OVERRIDE { return paramID; }
    int32 PLUGIN_API getPointCount () SMTG_OVERRIDE;
    // kResultFalse for an index outside 0 .. getPointCount () - 1.
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, ParamValue& value) SMTG_OVERRIDE;
    // Inserts at the point's place in offset order; a point at an offset already present
    // only takes the new value. index receives the point's position.
    tresult PLUGIN_API addPoint (int32 sampleOffset, ParamValue value, int32& index) SMTG_OVERRIDE;

    void setParamID (ParamID pID) { paramID = pID; }
    // Drops every point but keeps the memory, so the queue can serve the next block.
    void clear ();

    DECLARE_FUNKNOWN_METHODS

protected:
    struct ParameterQueueValue
    {
        int32 sampleOffset;
        ParamValue value;
    };

    ParamID paramID;
    std::vector<ParameterQueueValue> values;
};

// The queues of one block, one per parameter ID. Queue objects are kept across
// clearQueue so that a host refilling the list every block does not allocate.
class ParameterChanges : public IParameterChanges
{
public:
    // Room for maxParameters queues; more are added when needed.
    explicit ParameterChanges (int32 maxParameters = 0);
    virtual ~ParameterChanges ();

    // Empties the list for the next block; the queue objects stay for reuse.
    void clearQueue ();
    // Makes room for at least maxParameters queues.
    void setMaxParameters (int32 maxParameters);

    int32 PLUGIN_API getParameterCount () SMTG_OVERRIDE;
    // Null for an index outside 0 .. getParameterCount () - 1.
    IParamValueQueue* PLUGIN_API getParameterData (int32 index) SMTG_OVERRIDE;
    // The queue of id, added at the end of the list unless the list already holds one
    // for id, which is then returned with its index. Null (index untouched) when no
    // memory for a new queue can be had.
    IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) SMTG_OVERRIDE;

    DECLARE_FUNKNOWN_METHODS

protected:
    using ParameterQueuePtr = IPtr<ParameterValueQueue>;

    std::vector<ParameterQueuePtr> queues;
    int32 usedQueueCount {0};
};

} // namespace Vst
} // namespace Steinberg
