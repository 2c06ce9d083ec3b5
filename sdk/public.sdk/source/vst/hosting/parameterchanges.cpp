/*
 * Implements the parameter change lists a host passes for processing. ParameterChanges keeps a
 * pool of ParameterValueQueue objects and a count of those in use. addParameterData hands out the
 * queue already used for an ID, or recycles the next pooled one, and clearQueue resets the count
 * without freeing anything, so queues are reused from block to block. Each queue keeps its points
 * sorted by sample offset, with at most one point per offset.
 */
#include "public.sdk/source/vst/hosting/parameterchanges.h"

#include <new>

namespace Steinberg {
namespace Vst {

namespace {
// Points a queue holds before it first grows; a block rarely carries more.
constexpr size_t kInitialPointCapacity = 16;
} // namespace

//------------------------------------------------------------------------
// ParameterValueQueue
//------------------------------------------------------------------------

IMPLEMENT_FUNKNOWN_METHODS (ParameterValueQueue, IParamValueQueue, IParamValueQueue::iid)

ParameterValueQueue::ParameterValueQueue (ParamID paramID) : paramID (paramID)
{
    FUNKNOWN_CTOR
    try
    {
        // Reserving here avoids reallocating during early blocks; a failure only postpones the
        // allocation.
        values.reserve (kInitialPointCapacity);
    }
    catch (...)
    {
        // The queue still works; it grows on the first addPoint instead.
    }
}

ParameterValueQueue::~ParameterValueQueue ()
{
    FUNKNOWN_DTOR
}

int32 PLUGIN_API ParameterValueQueue::getPointCount ()
{
    return static_cast<int32> (values.size ());
}

tresult PLUGIN_API ParameterValueQueue::getPoint (int32 index, int32& sampleOffset,
                                                  ParamValue& value)
{
    if (index < 0 || index >= static_cast<int32> (values.size ()))
        return kResultFalse;
    const ParameterQueueValue& point = values[static_cast<size_t> (index)];
    sampleOffset = point.sampleOffset;
    value = point.value;
    return kResultOk;
}

tresult PLUGIN_API ParameterValueQueue::addPoint (int32 sampleOffset, ParamValue value,
                                                  int32& index)
{
    size_t pos = 0;
    // The points stay sorted by sample offset, so a linear scan finds the first point at or after
    // the new offset.
    while (pos < values.size () && values[pos].sampleOffset < sampleOffset)
        ++pos;

    // A second point at an existing offset replaces that point's value instead of adding one.
    if (pos < values.size () && values[pos].sampleOffset == sampleOffset)
    {
        values[pos].value = value;
    }
    else
    {
        try
        {
            values.insert (values.begin () + static_cast<std::ptrdiff_t> (pos),
                           ParameterQueueValue {sampleOffset, value});
        }
        catch (...)
        {
            return kOutOfMemory;
        }
    }
    // The index is the point's position now; a later insert before it moves it. Points at 0 and 64
    // plus a new one at 32 give index 1.
    index = static_cast<int32> (pos);
    return kResultOk;
}

void ParameterValueQueue::clear ()
{
    values.clear ();
}

//------------------------------------------------------------------------
// ParameterChanges
//------------------------------------------------------------------------

IMPLEMENT_FUNKNOWN_METHODS (ParameterChanges, IParameterChanges, IParameterChanges::iid)

ParameterChanges::ParameterChanges (int32 maxParameters)
{
    FUNKNOWN_CTOR
    setMaxParameters (maxParameters);
}

ParameterChanges::~ParameterChanges ()
{
    FUNKNOWN_DTOR
}

void ParameterChanges::clearQueue ()
{
    // Keeps every queue and its points allocated; addParameterData clears a queue's points when it
    // hands it out again.
    usedQueueCount = 0;
}

void ParameterChanges::setMaxParameters (int32 maxParameters)
{
    try
    {
        while (static_cast<int32> (queues.size ()) < maxParameters)
        {
            // The false argument makes the pointer adopt the new object's first reference instead
            // of adding another.
            ParameterQueuePtr queue (new ParameterValueQueue (kNoParamId), false);
            queues.push_back (queue);
        }
    }
    catch (...)
    {
        // Whatever room was made stays; addParameterData grows further on demand.
    }
}

int32 PLUGIN_API ParameterChanges::getParameterCount ()
{
    return usedQueueCount;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    if (index < 0 || index >= usedQueueCount)
        return nullptr;
    return queues[static_cast<size_t> (index)].get ();
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const ParamID& id, int32& index)
{
    // The same ID within one block gets the same queue and index.
    for (int32 i = 0; i < usedQueueCount; ++i)
    {
        ParameterValueQueue* queue = queues[static_cast<size_t> (i)].get ();
        if (queue->getParameterId () == id)
        {
            index = i;
            return queue;
        }
    }

    if (usedQueueCount >= static_cast<int32> (queues.size ()))
    {
        // Grows the pool by a single queue; if even that fails, null is returned.
        setMaxParameters (usedQueueCount + 1);
        if (usedQueueCount >= static_cast<int32> (queues.size ()))
            return nullptr;
    }

    ParameterValueQueue* queue = queues[static_cast<size_t> (usedQueueCount)].get ();
    queue->setParamID (id);
    // A recycled queue drops the points of its previous use.
    queue->clear ();
    index = usedQueueCount++;
    return queue;
}

} // namespace Vst
} // namespace Steinberg
