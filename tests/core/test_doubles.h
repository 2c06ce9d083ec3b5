// Host-side stand-ins for the process, state and message tests: a parameter
// change list that may hold several queues of one ID and points that fail, a
// stream that records its reads and takes only so many bytes, and a connection
// peer that records the messages it receives. They live on the test's stack,
// so reference counting is a no-op.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace vk_test {

using namespace Steinberg;
using namespace Steinberg::Vst;

#define VK_TEST_UNCOUNTED_FUNKNOWN                                                \
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override            \
    {                                                                              \
        *obj = nullptr;                                                            \
        return kNoInterface;                                                       \
    }                                                                              \
    uint32 PLUGIN_API addRef() override { return 1; }                              \
    uint32 PLUGIN_API release() override { return 1; }

struct TestPoint {
    int32 offset;
    double value;
    bool fails = false; // getPoint refuses this point
};

class TestQueue : public IParamValueQueue {
public:
    TestQueue(ParamID id, std::vector<TestPoint> points) : id(id), points(std::move(points)) {}

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount() || points[index].fails)
            return kResultFalse;
        sampleOffset = points[index].offset;
        value = points[index].value;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kNotImplemented; }
    VK_TEST_UNCOUNTED_FUNKNOWN

    ParamID id;
    std::vector<TestPoint> points;
};

// Queues in list order; a null entry stands for a queue the host failed to give.
class TestChanges : public IParameterChanges {
public:
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[index] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }
    VK_TEST_UNCOUNTED_FUNKNOWN

    std::vector<IParamValueQueue*> queues;
};

// Reads from bytes, records each read's size; writes take at most writeCapacity
// bytes and answer writeResult. State code must never seek or ask the position.
// The read numbered faultyRead (from 0) delivers its bytes in full but then
// misreports: it answers an error, or kResultOk with one byte short.
class TestStream : public IBStream {
public:
    enum ReadFault { kReportsError, kReportsShortCount };

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const bool faulty = static_cast<int>(readSizes.size()) == faultyRead;
        readSizes.push_back(numBytes);
        const size_t n = std::min(static_cast<size_t>(numBytes), bytes.size() - cursor);
        std::memcpy(buffer, bytes.data() + cursor, n);
        cursor += n;
        if (numBytesRead)
            *numBytesRead = static_cast<int32>(faulty && fault == kReportsShortCount ? n - 1 : n);
        return faulty && fault == kReportsError ? kResultFalse : kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const size_t n = std::min(static_cast<size_t>(numBytes), writeCapacity);
        written.insert(written.end(), static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + n);
        if (numBytesWritten)
            *numBytesWritten = static_cast<int32>(n);
        return writeResult;
    }
    tresult PLUGIN_API seek(int64, int32, int64*) override
    {
        ADD_FAILURE() << "seek called";
        return kNotImplemented;
    }
    tresult PLUGIN_API tell(int64*) override
    {
        ADD_FAILURE() << "tell called";
        return kNotImplemented;
    }
    VK_TEST_UNCOUNTED_FUNKNOWN

    std::vector<uint8_t> bytes;
    size_t cursor = 0;
    std::vector<int32> readSizes;
    int faultyRead = -1;
    ReadFault fault = kReportsError;
    size_t writeCapacity = std::numeric_limits<size_t>::max();
    tresult writeResult = kResultOk;
    std::vector<uint8_t> written;
};

// What a peer saw of one message: its ID and its two meter attributes, if any.
struct ReceivedMessage {
    std::string id;
    bool hasInput = false;
    double input = 0.0;
    bool hasOutput = false;
    double output = 0.0;
};

class RecordingPeer : public IConnectionPoint {
public:
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(IMessage* message) override
    {
        ReceivedMessage m;
        if (const char* id = message->getMessageID())
            m.id = id;
        if (IAttributeList* attributes = message->getAttributes()) {
            m.hasInput = attributes->getFloat("input", m.input) == kResultOk;
            m.hasOutput = attributes->getFloat("output", m.output) == kResultOk;
        }
        received.push_back(m);
        return kResultOk;
    }
    VK_TEST_UNCOUNTED_FUNKNOWN

    std::vector<ReceivedMessage> received;
};

#undef VK_TEST_UNCOUNTED_FUNKNOWN

} // namespace vk_test
