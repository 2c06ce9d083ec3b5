/*
 * Tests vk::Controller in several areas: the twelve parameters it publishes and their display
 * text, and its refusal of every unit and program-list query. It also covers the order of
 * initialize and terminate, the 64-byte state record it shares with vk::Processor, the parser for
 * typed values, and the meter replies it takes through notify. Most tests build on
 * ControllerFixture, which gives a controller initialised under its own host with a recording
 * handler. ControllerImportTest runs every import test twice, once through setComponentState and
 * once through setState, and fails any import that sent edits to the host. Records are built byte
 * by byte: four magic bytes, a little-endian count, then one little-endian float per parameter ID
 * from 0 to 13.
 */
#include "controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "parameters.h"
#include "processor.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using Bytes = std::vector<uint8_t>;

// Quiet NaN and infinity are used to poison records and normalized values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The defaults in record order: plain values of IDs 0 to 12, then the bypass.
const float kDefaultRecordValues[vk::kNumParams] = {0, 0, 0, 0, 1, 1, 1, 0, 100, 1, 0, 1, 0, 0};

// Copies up to the terminator, code unit by code unit, so that SDK strings can be compared with
// u"" literals.
std::u16string fromTChar(const TChar* s)
{
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(*s));
    return out;
}

// Built by hand, not with the shared writer, so that the layout is checked too.
Bytes recordBytes(const float values[vk::kNumParams], const char magic[4] = "VKQ1", uint32_t count = 14)
{
    // 64 bytes is an 8-byte header plus fourteen 4-byte floats.
    Bytes bytes(64);
    // Exactly four bytes are copied whatever they hold, so the "\0\0\0\0" case gives four zero
    // bytes as its magic.
    std::memcpy(bytes.data(), magic, 4);
    // The count is stored least significant byte first; 14 becomes 0E 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(count >> (8 * i));
    for (uint32_t id = 0; id < vk::kNumParams; ++id) {
        uint32_t bits;
        // The float's bits are copied into an integer before shifting; slot id then fills bytes 8
        // + 4 * id onward, so ID 3 takes bytes 20 to 23.
        std::memcpy(&bits, &values[id], 4);
        for (int i = 0; i < 4; ++i)
            bytes[8 + 4 * id + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    return bytes;
}

Bytes defaultRecord() { return recordBytes(kDefaultRecordValues); }

// The default record with one slot changed, for tests that need a single value away from its
// default.
Bytes recordWith(uint32_t id, float value)
{
    float values[vk::kNumParams];
    std::memcpy(values, kDefaultRecordValues, sizeof values);
    values[id] = value;
    return recordBytes(values);
}

// Reads the four bytes in the machine's own byte order; offset 8 is ID 0, offset 24 is ID 4 and
// offset 48 is ID 10.
float floatAt(const Bytes& bytes, size_t offset)
{
    float f;
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

// A stream holding the given bytes, positioned at the start.
struct ReadStream {
    // The bytes are written and the position is set back to 0. An empty vector skips the write,
    // leaving an empty stream.
    explicit ReadStream(const Bytes& bytes)
    {
        int32 written = 0;
        if (!bytes.empty())
            stream.write(const_cast<uint8_t*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
        stream.seek(0, IBStream::kIBSeekSet, nullptr);
    }
    MemoryStream stream;
};

Bytes contents(MemoryStream& stream)
{
    // The stream's whole content is copied, whatever its current position.
    return Bytes(stream.getData(), stream.getData() + stream.getSize());
}

// A stream that takes at most `capacity` bytes per write, answering `result`.
class LimitedWriteStream : public IBStream {
public:
    // Each write keeps the first min(numBytes, capacity) bytes and reports that count, but answers
    // result regardless. This lets a short write that claims success and a full write that claims
    // failure be tested on their own.
    LimitedWriteStream(int32 capacity, tresult result) : capacity(capacity), result(result) {}

    tresult PLUGIN_API read(void*, int32, int32* numBytesRead) override
    {
        if (numBytesRead)
            *numBytesRead = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const int32 n = numBytes < capacity ? numBytes : capacity;
        taken.insert(taken.end(), static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + n);
        ++writes;
        if (numBytesWritten)
            *numBytesWritten = n;
        return result;
    }
    // seek and tell are unsupported, so getState has to produce its record through write alone.
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell(int64*) override { return kNotImplemented; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The stream lives on the stack, so the reference count is fixed at one and never deletes it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Bytes taken;
    int writes = 0;

private:
    int32 capacity;
    tresult result;
};

// The published IDs in list order; IDs 4 and 10 are missing because they are not published.
const ParamID kAllIds[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13};

class ControllerTest : public ControllerFixture {
protected:
    // Snapshot of every published normalized value, used to prove that a refused import moved
    // nothing.
    std::vector<double> normalizedValues()
    {
        std::vector<double> values;
        for (ParamID id : kAllIds)
            values.push_back(controller->getParamNormalized(id));
        return values;
    }

    Bytes controllerState()
    {
        MemoryStream stream;
        EXPECT_EQ(controller->getState(&stream), kResultOk);
        return contents(stream);
    }
};

struct ParamRow {
    int32 index;
    ParamID id;
    const char16_t* title;
    const char16_t* units;
    int32 stepCount;
    double defaultNormalized;
    int32 flags;
    int32 precision;
    // Holds the ParameterInfo fields expected at each list index, plus the precision and display
    // text of the Parameter object.
    const char16_t* textAtThreeQuarters; // what the host shows for normalized 0.75
};

constexpr int32 kAuto = ParameterInfo::kCanAutomate;

// At normalized 0.75, Output shows 12.0 with one decimal and Input shows 3.0, the toggles show On,
// and the percentage parameters show 75. The defaults here are the normalized forms of the
// defaults in the record.
const ParamRow kParamRows[] = {
    {0, 0, u"Input", u"dB", 0, 0.5, kAuto, 1, u"3.0"},
    {1, 1, u"Second Harmonic", u"%", 0, 0.0, kAuto, 0, u"75"},
    {2, 2, u"Third Harmonic", u"%", 0, 0.0, kAuto, 0, u"75"},
    {3, 3, u"Output", u"dB", 0, 0.5, kAuto, 1, u"12.0"},
    {4, 5, u"Second Enabled", u"", 1, 1.0, kAuto, 0, u"On"},
    {5, 6, u"Third Enabled", u"", 1, 1.0, kAuto, 0, u"On"},
    {6, 7, u"Invert Polarity", u"", 1, 0.0, kAuto, 0, u"On"},
    {7, 8, u"Mix", u"%", 0, 1.0, kAuto, 0, u"75"},
    {8, 9, u"Effect Enabled", u"", 1, 1.0, kAuto, 0, u"On"},
    {9, 11, u"Output Affects Harmonics Only", u"", 1, 1.0, kAuto, 0, u"On"},
    {10, 12, u"Solo Harmonics", u"", 1, 0.0, kAuto, 0, u"On"},
    {11, 13, u"Bypass", u"", 1, 0.0, kAuto | ParameterInfo::kIsBypass, 4, u"On"},
};

TEST_F(ControllerTest, PublishesTwelveParametersAsTheHostMustSeeThem)
{
    ASSERT_EQ(controller->getParameterCount(), 12);
    for (const ParamRow& row : kParamRows) {
        SCOPED_TRACE(row.index);
        ParameterInfo info = {};
        // Each row is checked through the ParameterInfo copy, then through the live Parameter
        // object found by its ID.
        ASSERT_EQ(controller->getParameterInfo(row.index, info), kResultOk);
        EXPECT_EQ(info.id, row.id);
        EXPECT_EQ(fromTChar(info.title), row.title);
        EXPECT_EQ(fromTChar(info.shortTitle), u"");
        EXPECT_EQ(fromTChar(info.units), row.units);
        EXPECT_EQ(info.stepCount, row.stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, row.defaultNormalized);
        EXPECT_EQ(info.flags, row.flags);
        EXPECT_EQ(info.unitId, kRootUnitId);
        // Right after initialize, every current value equals its published default.
        EXPECT_EQ(controller->getParamNormalized(row.id), row.defaultNormalized);

        Parameter* parameter = controller->getParameterObject(row.id);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getPrecision(), row.precision);
        String128 text = {};
        ASSERT_EQ(controller->getParamStringByValue(row.id, 0.75, text), kResultOk);
        EXPECT_EQ(fromTChar(text), row.textAtThreeQuarters);
    }
}

TEST_F(ControllerTest, UnpublishedAndUnknownParametersHaveNoObject)
{
    // IDs 4 and 10 are unpublished, and 14 and 1000 lie past every ID; lookups for all of them are
    // refused and read back as 0.0.
    for (ParamID id : {4u, 10u, 14u, 1000u}) {
        SCOPED_TRACE(id);
        ParameterInfo info = {};
        EXPECT_EQ(controller->getParameterInfoByTag(id, info), kResultFalse);
        EXPECT_EQ(controller->getParamNormalized(id), 0.0);
    }
    // Setting an unpublished ID is refused, and the value read back stays 0.0.
    EXPECT_EQ(controller->setParamNormalized(4, 0.0), kResultFalse);
    EXPECT_EQ(controller->setParamNormalized(10, 1.0), kResultFalse);
    EXPECT_EQ(controller->getParamNormalized(4), 0.0);
    EXPECT_EQ(controller->getParamNormalized(10), 0.0);
}

TEST_F(ControllerTest, ParameterInfoOutsideTheListIsRefused)
{
    ParameterInfo info = {};
    // 12 is one past the last list index, and -1 is before the first.
    EXPECT_EQ(controller->getParameterInfo(12, info), kResultFalse);
    EXPECT_EQ(controller->getParameterInfo(-1, info), kResultFalse);
}

// The controller has no unit and no program list: every query of either is
// refused, before initialize as after it, and none throws.
void expectNoUnitsAndNoProgramLists(vk::Controller* controller)
{
    // IUnitInfo is asked for through the IEditController base. An ASSERT here returns only from
    // this helper, not from the calling test.
    FUnknownPtr<IUnitInfo> units(static_cast<IEditController*>(controller));
    ASSERT_TRUE(units);
    EXPECT_EQ(units->getUnitCount(), 0);
    EXPECT_EQ(units->getProgramListCount(), 0);
    // 0x7FFFFFFF is the largest int32, added to 0, 1 and -1 as probes.
    for (int32 index : {0, 1, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(index);
        UnitInfo unit = {};
        EXPECT_EQ(units->getUnitInfo(index, unit), kResultFalse);
        ProgramListInfo list = {};
        EXPECT_EQ(units->getProgramListInfo(index, list), kResultFalse);
        String128 name = {};
        EXPECT_EQ(units->getProgramName(index, 0, name), kResultFalse);
        EXPECT_EQ(units->getProgramInfo(index, 0, "name", name), kResultFalse);
        EXPECT_EQ(units->hasProgramPitchNames(index, 0), kResultFalse);
        EXPECT_EQ(units->getProgramPitchName(index, 0, 60, name), kResultFalse);
        UnitID unitId = -7;
        EXPECT_EQ(units->getUnitByBus(kAudio, kInput, index, 0, unitId), kResultFalse);
        EXPECT_EQ(units->setUnitProgramData(index, 0, nullptr), kResultFalse);
    }
    // Even with no units, the selected unit reads as the root unit.
    EXPECT_EQ(units->getSelectedUnit(), kRootUnitId);
}

TEST_F(ControllerTest, UnitAndProgramListQueriesAreRefused)
{
    expectNoUnitsAndNoProgramLists(controller);
    // A controller that was never initialised must answer in the same way.
    auto* fresh = new vk::Controller;
    expectNoUnitsAndNoProgramLists(fresh);
    fresh->release();
}

TEST_F(ControllerTest, SecondInitializeIsRefusedAndAddsNothing)
{
    // A repeated initialize, with the host or with null, is refused, and the list stays at twelve
    // instead of doubling.
    EXPECT_EQ(controller->initialize(host), kResultFalse);
    EXPECT_EQ(controller->initialize(nullptr), kResultFalse);
    EXPECT_EQ(controller->getParameterCount(), 12);
}

TEST(ControllerLifecycle, SecondInitializeWithoutHostContextAddsNothing)
{
    auto* controller = new vk::Controller;
    // initialize needs no host context; a null context still builds the twelve parameters.
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    EXPECT_EQ(controller->initialize(nullptr), kResultFalse);
    EXPECT_EQ(controller->getParameterCount(), 12);
    controller->terminate();
    controller->release();
}

TEST_F(ControllerTest, InitializeAfterTerminateBuildsTheListAnew)
{
    // Output is moved first, so that the rebuilt list can be seen to return to its default 0.5.
    ASSERT_EQ(controller->setParamNormalized(3, 0.75), kResultOk);
    ASSERT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), 0);
    ASSERT_EQ(controller->initialize(host), kResultOk);
    ASSERT_EQ(controller->getParameterCount(), 12);
    std::set<ParamID> ids;
    // The rebuilt list keeps the order of kAllIds, and the set proves that no ID appears twice.
    for (int32 i = 0; i < 12; ++i) {
        ParameterInfo info = {};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, kAllIds[i]);
        ids.insert(info.id);
    }
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_EQ(controller->getParamNormalized(3), 0.5);
}

TEST(ControllerCreation, HandsOutItsEditControllerWithOneReference)
{
    // A null context is enough; the instance comes back with one reference, owned by the caller.
    FUnknown* unknown = vk::createControllerInstance(nullptr);
    ASSERT_NE(unknown, nullptr);
    IEditController* editController = nullptr;
    ASSERT_EQ(unknown->queryInterface(IEditController::iid, reinterpret_cast<void**>(&editController)), kResultOk);
    // The IEditController pointer is the same FUnknown that was handed out.
    EXPECT_EQ(static_cast<FUnknown*>(editController), unknown);
    editController->release();
    // Each of the other interfaces must be answered; every answer adds a reference, which is
    // released, and the release is skipped if the query left null.
    for (const FUID& iid : {IEditController2::iid, IUnitInfo::iid, IConnectionPoint::iid, IPluginBase::iid}) {
        FUnknown* other = nullptr;
        EXPECT_EQ(unknown->queryInterface(iid, reinterpret_cast<void**>(&other)), kResultOk);
        if (other)
            other->release();
    }
    // The cast goes through IEditController because the FUnknown came from that base.
    auto* controller = static_cast<vk::Controller*>(static_cast<IEditController*>(unknown));
    // Before initialize, both meters read zero and there are no parameters.
    EXPECT_EQ(controller->inputMeter.load(), 0.0f);
    EXPECT_EQ(controller->outputMeter.load(), 0.0f);
    EXPECT_EQ(controller->getParameterCount(), 0);
    // Releasing the creation reference leaves zero, so nothing else held the instance.
    EXPECT_EQ(unknown->release(), 0u);
}

TEST_F(ControllerTest, DefaultStateIsTheProcessorsDefaultRecord)
{
    // The processor's default getState, the controller's default getState and the hand-built
    // default record must be the same bytes.
    auto* processor = new vk::Processor;
    MemoryStream processorStream;
    ASSERT_EQ(processor->getState(&processorStream), kResultOk);
    processor->release();

    const Bytes state = controllerState();
    EXPECT_EQ(state, contents(processorStream));
    EXPECT_EQ(state, defaultRecord());
}

// setComponentState and setState are one operation; both are held to it.
struct ImportEntry {
    const char* name;
    // A pointer to member function, so that one test body drives either import entry.
    tresult (PLUGIN_API vk::Controller::*method)(IBStream*);
};
// Gives gtest the entry's name when it prints a test parameter.
void PrintTo(const ImportEntry& entry, std::ostream* os) { *os << entry.name; }

class ControllerImportTest : public ControllerTest, public ::testing::WithParamInterface<ImportEntry> {
protected:
    // The host hands the controller this state: it must not hear it back as edits.
    void TearDown() override
    {
        EXPECT_TRUE(handler.calls.empty()) << "the import sent edits to the host";
        // The base TearDown terminates and releases the controller after the edit check.
        ControllerTest::TearDown();
    }
    // Calls the chosen entry on the controller for a stream.
    tresult import(IBStream* stream) { return (controller->*GetParam().method)(stream); }
    tresult import(const Bytes& bytes)
    {
        ReadStream in(bytes);
        return import(&in.stream);
    }
};

// The name generator uses the entry's name as the suffix of each test name.
INSTANTIATE_TEST_SUITE_P(BothEntries, ControllerImportTest,
                         ::testing::Values(ImportEntry{"setComponentState", &vk::Controller::setComponentState},
                                           ImportEntry{"setState", &vk::Controller::setState}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ControllerImportTest, RecordSetsTheParameterObjects)
{
    float values[vk::kNumParams];
    std::memcpy(values, kDefaultRecordValues, sizeof values);
    // Output 12 maps to 0.75 and Solo 1 to 1.0. Mix 33 maps to 0.33 after passing through float,
    // so the expected value is built from 0.33f. Bypass 0.7 is kept as its own normalized value.
    values[vk::kOutput] = 12.0f;
    values[vk::kSoloHarmonics] = 1.0f;
    values[vk::kMix] = 33.0f;
    values[vk::kBypass] = 0.7f;
    ASSERT_EQ(import(recordBytes(values)), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(3), 0.75);
    EXPECT_EQ(controller->getParamNormalized(12), 1.0);
    EXPECT_EQ(controller->getParamNormalized(8), static_cast<double>(0.33f));
    EXPECT_EQ(controller->getParamNormalized(13), static_cast<double>(0.7f));
    // Input was left at its record default of 0, which is normalized 0.5.
    EXPECT_EQ(controller->getParamNormalized(0), 0.5);
    // Saving right after the import reproduces the imported bytes exactly.
    EXPECT_EQ(controllerState(), recordBytes(values));
}

TEST_P(ControllerImportTest, OutOfRangeValuesAreClamped)
{
    float values[vk::kNumParams];
    std::memcpy(values, kDefaultRecordValues, sizeof values);
    // Output 50 lies above its range and becomes 1.0, Input -100 lies below its range and becomes
    // 0.0, and bypass 2 becomes 1.0.
    values[vk::kOutput] = 50.0f;
    values[vk::kInput] = -100.0f;
    values[vk::kBypass] = 2.0f;
    ASSERT_EQ(import(recordBytes(values)), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(3), 1.0);
    EXPECT_EQ(controller->getParamNormalized(0), 0.0);
    EXPECT_EQ(controller->getParamNormalized(13), 1.0);
}

TEST_P(ControllerImportTest, UnpublishedParametersComeBackAtTheirDefaults)
{
    float values[vk::kNumParams];
    std::memcpy(values, kDefaultRecordValues, sizeof values);
    // These constants name the unpublished slots. The values set here differ from the defaults,
    // yet the saved state shows 1 at offset 24 (ID 4) and 0 at offset 48 (ID 10), the default
    // values.
    values[vk::kSerialRouting] = 0.0f;
    values[vk::kBoldMode] = 1.0f;
    ASSERT_EQ(import(recordBytes(values)), kResultOk);
    const Bytes state = controllerState();
    EXPECT_EQ(floatAt(state, 24), 1.0f);
    EXPECT_EQ(floatAt(state, 48), 0.0f);
    EXPECT_EQ(state, defaultRecord());
}

TEST_P(ControllerImportTest, RefusedRecordsChangeNoParameter)
{
    // Start away from the defaults, so that a partial import would show.
    ASSERT_EQ(import(recordWith(vk::kOutput, 12.0f)), kResultOk);
    // With Output at 12, any partly applied refused record would show up as a change against this
    // snapshot.
    const std::vector<double> before = normalizedValues();

    // Each damaged record starts from Output at -24, so applying even its valid slots would move
    // Output away from 12.
    Bytes other = recordWith(vk::kOutput, -24.0f);
    struct Case {
        std::string name;
        Bytes bytes;
    };
    // Cases: another magic, a header with no body, an all-zero header, counts one below and one
    // above 14, an empty stream, and a record one byte short.
    std::vector<Case> cases = {
        {"other edition", recordBytes(kDefaultRecordValues, "VK12")},
        {"eight zero bytes", Bytes(8, 0)},
        {"zero header", recordBytes(kDefaultRecordValues, "\0\0\0\0", 0)},
        {"count 13", recordBytes(kDefaultRecordValues, "VKQ1", 13)},
        {"count 15", recordBytes(kDefaultRecordValues, "VKQ1", 15)},
        {"empty", Bytes()},
        {"63 bytes", Bytes(other.begin(), other.end() - 1)},
    };
    for (uint32_t id = 0; id < vk::kNumParams; ++id) {
        Bytes nan = other;
        Bytes inf = other;
        // Every slot is poisoned in turn, giving 28 more cases, so that no single slot escapes the
        // finiteness check.
        std::memcpy(nan.data() + 8 + 4 * id, &kNaN, 4);
        std::memcpy(inf.data() + 8 + 4 * id, &kInf, 4);
        cases.push_back({"NaN at ID " + std::to_string(id), nan});
        cases.push_back({"infinity at ID " + std::to_string(id), inf});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(import(c.bytes), kResultFalse);
        EXPECT_EQ(normalizedValues(), before);
    }
    // A null stream is refused as well and leaves every value in place.
    EXPECT_EQ(import(static_cast<IBStream*>(nullptr)), kResultFalse);
    EXPECT_EQ(normalizedValues(), before);
}

// The record sits after five filler bytes and before three trailing ones. The import must start at
// the current position 5 and take exactly 64 bytes, ending at 69.
TEST_P(ControllerImportTest, ReadsOneRecordFromWhereTheStreamStands)
{
    Bytes bytes(5, 0xAA);
    const Bytes record = recordWith(vk::kOutput, 12.0f);
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), {1, 2, 3});
    ReadStream in(bytes);
    in.stream.seek(5, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(import(&in.stream), kResultOk);
    int64 position = 0;
    in.stream.tell(&position);
    EXPECT_EQ(position, 69);
    EXPECT_EQ(controller->getParamNormalized(3), 0.75);
}

TEST_F(ControllerTest, RecordsTravelBetweenProcessorAndControllerUnchanged)
{
    // Plain values, one per slot: Input -3 dB, the harmonics at 25 and 50, Output 12, Mix 33, and
    // the bypass at 0.7.
    const float values[vk::kNumParams] = {-3, 25, 50, 12, 1, 0, 0.3f, 1, 33, 0, 0, 0, 1, 0.7f};
    const Bytes record = recordBytes(values);

    // Processor to controller.
    auto* processor = new vk::Processor;
    ReadStream in(record);
    ASSERT_EQ(processor->setState(&in.stream), kResultOk);
    MemoryStream fromProcessor;
    ASSERT_EQ(processor->getState(&fromProcessor), kResultOk);
    // The processor must write the record back unchanged before the controller receives it.
    ASSERT_EQ(contents(fromProcessor), record);
    // getState left the position at the end, so it is set back to the start before the controller
    // reads.
    fromProcessor.seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(controller->setComponentState(&fromProcessor), kResultOk);
    EXPECT_EQ(controllerState(), record);
    processor->release();

    // Controller to processor: values set the way a host sets them.
    ASSERT_EQ(controller->setParamNormalized(0, 0.75), kResultOk);
    ASSERT_EQ(controller->setParamNormalized(7, 0.0), kResultOk);
    ASSERT_EQ(controller->setParamNormalized(13, 0.0), kResultOk);
    const Bytes fromController = controllerState();
    EXPECT_EQ(floatAt(fromController, 8), 3.0f);
    auto* other = new vk::Processor;
    ReadStream back(fromController);
    ASSERT_EQ(other->setState(&back.stream), kResultOk);
    MemoryStream again;
    ASSERT_EQ(other->getState(&again), kResultOk);
    // A second processor loads the controller's bytes and saves them back unchanged.
    EXPECT_EQ(contents(again), fromController);
    other->release();
}

TEST_F(ControllerTest, GetStateRefusesMissingOrShortStreams)
{
    // A missing stream is an invalid argument, not just a failure.
    EXPECT_EQ(controller->getState(nullptr), kInvalidArgument);

    // The stream takes only 32 bytes. getState makes one write, leaves the first 32 bytes of the
    // record there, and reports failure instead of trying again.
    LimitedWriteStream shortStream(32, kResultOk);
    EXPECT_EQ(controller->getState(&shortStream), kResultFalse);
    EXPECT_EQ(shortStream.writes, 1);
    const Bytes record = defaultRecord();
    EXPECT_EQ(shortStream.taken, Bytes(record.begin(), record.begin() + 32));

    // All 64 bytes are taken, but the stream answers failure, and getState passes that failure on.
    LimitedWriteStream failing(64, kResultFalse);
    EXPECT_EQ(controller->getState(&failing), kResultFalse);

    // A stream that takes everything receives the whole default record in a single write.
    LimitedWriteStream whole(64, kResultOk);
    EXPECT_EQ(controller->getState(&whole), kResultOk);
    EXPECT_EQ(whole.writes, 1);
    EXPECT_EQ(whole.taken, record);
}

TEST(ControllerLifecycle, NoStateBeforeInitializeOrAfterTerminate)
{
    auto* controller = new vk::Controller;
    HostApplication host;
    // The loop runs twice: first before any initialize, then after the first pass's terminate.
    // Each time no state is written, and a null stream is still an invalid argument.
    for (const char* when : {"before initialize", "after terminate"}) {
        SCOPED_TRACE(when);
        MemoryStream stream;
        EXPECT_EQ(controller->getState(&stream), kResultFalse);
        EXPECT_EQ(stream.getSize(), 0);
        EXPECT_EQ(controller->getState(nullptr), kInvalidArgument);
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        MemoryStream initialized;
        EXPECT_EQ(controller->getState(&initialized), kResultOk);
        EXPECT_EQ(contents(initialized), defaultRecord());
        controller->terminate();
    }
    controller->release();
}

TEST_F(ControllerTest, NonFiniteNormalizedValuesChangeNothing)
{
    // The IDs include the unpublished 4 and 10 and the unknown 14. A non-finite value gets
    // kInvalidArgument even for these, while a finite value on IDs 4 and 10 gets kResultFalse.
    for (ParamID id : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(id);
        // Moving the ID to 0.25 first means the refused values have to leave a value other than
        // the default.
        controller->setParamNormalized(id, 0.25);
        const Bytes before = controllerState();
        const double value = controller->getParamNormalized(id);
        for (double bad : {static_cast<double>(kNaN), -static_cast<double>(kNaN), static_cast<double>(kInf),
                           -static_cast<double>(kInf)}) {
            EXPECT_EQ(controller->setParamNormalized(id, bad), kInvalidArgument);
            EXPECT_EQ(controller->getParamNormalized(id), value);
        }
        // The saved bytes are also unchanged after the four refused values.
        EXPECT_EQ(controllerState(), before);
    }
}

// Whatever the host sets, the state it saves loads again, into the controller
// and into the processor, and the controller then holds what was saved (to the
// rounding of its float and double value rules).
TEST_F(ControllerTest, EverySavedStateLoadsAgainAfterAnySequenceOfSets)
{
    // The values mix non-finite ones, a negative, negative zero, a subnormal and values outside 0
    // to 1, so that every clamping and refusal path gets exercised.
    const double values[] = {kNaN, -kNaN, kInf, -kInf, -1.0, -0.0, 0.0, 1e-310, 0.3, 0.5, 0.999, 1.0, 2.0, 1e300};
    const ParamID ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    uint32_t seed = 12345;
    for (int step = 0; step < 300; ++step) {
        // A linear congruential step with a fixed seed, so the 300 steps are the same on every
        // run. The low bits of such a generator repeat quickly, so bits from 8 up pick the ID and
        // bits from 20 up pick the value.
        seed = seed * 1664525u + 1013904223u;
        const ParamID id = ids[(seed >> 8) % std::size(ids)];
        const double value = values[(seed >> 20) % std::size(values)];
        SCOPED_TRACE(::testing::Message() << "step " << step << ": ID " << id << " set to " << value);
        // The result is ignored, because refused sets must leave the state saveable too.
        controller->setParamNormalized(id, value);
        const Bytes saved = controllerState();

        ReadStream in(saved);
        ASSERT_EQ(controller->setState(&in.stream), kResultOk);
        const Bytes reloaded = controllerState();
        // The magic and the count come back byte for byte.
        ASSERT_EQ(Bytes(reloaded.begin(), reloaded.begin() + 8), Bytes(saved.begin(), saved.begin() + 8));
        for (uint32_t param = 0; param < vk::kNumParams; ++param) {
            // Each slot is allowed 1e-7 of its plain range; the bypass slot, whose plain value is
            // its normalized value, uses a span of 1.
            const float span = param == vk::kBypass ? 1.0f : vk::kParamMax[param] - vk::kParamMin[param];
            EXPECT_NEAR(floatAt(reloaded, 8 + 4 * param), floatAt(saved, 8 + 4 * param), span * 1e-7f) << param;
        }
        auto* processor = new vk::Processor;
        ReadStream again(saved);
        // Whatever the controller saved, a fresh processor must accept it.
        EXPECT_EQ(processor->setState(&again.stream), kResultOk);
        processor->release();
    }
}

// The controller's own display strings read back to the values they show.
TEST_F(ControllerTest, DisplayedValuesReadBackWithOrWithoutTheirUnit)
{
    for (ParamID id : kAllIds) {
        ParameterInfo info = {};
        ASSERT_EQ(controller->getParameterInfoByTag(id, info), kResultOk);
        const std::u16string units = fromTChar(info.units);
        // The range ends and the default show their exact values; others are rounded.
        struct Point {
            double normalized;
            bool exact;
        };
        // The range ends and the default must read back to exactly their normalized value; the
        // others need only show the same text again.
        std::vector<Point> points = {{0.0, true}, {info.defaultNormalizedValue, true}, {1.0, true}};
        for (double normalized : {0.001, 0.123, 0.3333, 0.5, 0.77, 0.999})
            points.push_back({normalized, false});
        for (const Point& point : points) {
            String128 shown = {};
            ASSERT_EQ(controller->getParamStringByValue(id, point.normalized, shown), kResultOk);
            const std::u16string text = fromTChar(shown);
            // The shown text is typed four ways: alone, with the unit attached, with a space
            // before the unit, and padded with spaces.
            for (const std::u16string& typed : {text, text + units, text + u" " + units, u" " + text + u" "}) {
                SCOPED_TRACE(::testing::Message() << "ID " << id << " at " << point.normalized << ": \""
                                                  << std::string(typed.begin(), typed.end()) << '"');
                // A copy is made, because getParamValueByString takes a non-const TChar pointer.
                std::u16string buffer = typed;
                ParamValue read = -1.0;
                ASSERT_EQ(controller->getParamValueByString(id, reinterpret_cast<TChar*>(buffer.data()), read),
                          kResultOk);
                String128 again = {};
                controller->getParamStringByValue(id, read, again);
                // Showing the value read from the typed text must give the original text again.
                EXPECT_EQ(fromTChar(again), text);
                if (point.exact) {
                    EXPECT_EQ(read, point.normalized);
                }
            }
        }
    }
}

TEST_F(ControllerTest, TypedValuesAreReadInTheParametersUnits)
{
    struct Case {
        ParamID id;
        const char16_t* text;
        tresult result;
        double normalized; // when accepted
    };
    // Output takes "12 dB" and "1.2e1" as 0.75, while "100" and "-1e3 dB" clamp to the ends.
    // Toggles take On, Off or any number, clamped, but the bypass keeps 0.25 as it is. Refused: a
    // wrong, repeated or partial unit, hex, a comma as decimal point, an exponent that overflows,
    // words on a continuous parameter, lowercase "on", and any unpublished or unknown ID.
    const Case cases[] = {
        {3, u"12", kResultOk, 0.75},
        {3, u"12 dB", kResultOk, 0.75},
        {3, u"+12.0dB", kResultOk, 0.75},
        {3, u"1.2e1", kResultOk, 0.75},
        {3, u"\t-12 ", kResultOk, 0.25},
        {3, u"100", kResultOk, 1.0},
        {3, u"-1e3 dB", kResultOk, 0.0},
        {3, u".0", kResultOk, 0.5},
        {8, u"33%", kResultOk, 0.33},
        {8, u"150 %", kResultOk, 1.0},
        {0, u"-0.0 dB", kResultOk, 0.5},
        {5, u"On", kResultOk, 1.0},
        {5, u"Off", kResultOk, 0.0},
        {5, u"1", kResultOk, 1.0},
        {5, u"5", kResultOk, 1.0},
        {5, u"-3", kResultOk, 0.0},
        {13, u"On", kResultOk, 1.0},
        {13, u"Off", kResultOk, 0.0},
        {13, u"5", kResultOk, 1.0},
        {13, u"-3", kResultOk, 0.0},
        {13, u"0.25", kResultOk, 0.25},
        {3, u"abc", kResultFalse, 0},
        {3, u"nan", kResultFalse, 0},
        {3, u"NaN dB", kResultFalse, 0},
        {3, u"inf", kResultFalse, 0},
        {3, u"-infinity", kResultFalse, 0},
        {3, u"", kResultFalse, 0},
        {3, u"   ", kResultFalse, 0},
        {3, u"dB", kResultFalse, 0},
        {3, u"12 %", kResultFalse, 0},
        {3, u"12 dB dB", kResultFalse, 0},
        {3, u"12 d", kResultFalse, 0},
        {3, u"12 x", kResultFalse, 0},
        {3, u"1e999", kResultFalse, 0},
        {3, u"0x10", kResultFalse, 0},
        {3, u"1,5", kResultFalse, 0},
        {3, u"--1", kResultFalse, 0},
        {3, u"1e", kResultFalse, 0},
        {3, u".", kResultFalse, 0},
        {3, u"On", kResultFalse, 0},
        {5, u"on", kResultFalse, 0},
        {5, u"On dB", kResultFalse, 0},
        {5, u"1 %", kResultFalse, 0},
        {13, u"Onn", kResultFalse, 0},
        {4, u"1", kResultFalse, 0},
        {10, u"0", kResultFalse, 0},
        {14, u"0.5", kResultFalse, 0},
    };
    for (const Case& c : cases) {
        std::u16string buffer = c.text;
        SCOPED_TRACE(::testing::Message() << "ID " << c.id << ": \"" << std::string(buffer.begin(), buffer.end())
                                          << '"');
        // A sentinel that no case expects, so that a refused parse can be seen to leave the output
        // alone.
        constexpr double kUntouched = 0.6180339887;
        ParamValue value = kUntouched;
        EXPECT_EQ(controller->getParamValueByString(c.id, reinterpret_cast<TChar*>(buffer.data()), value), c.result);
        EXPECT_EQ(value, c.result == kResultOk ? c.normalized : kUntouched);
    }
    ParamValue value = 0.125;
    // A null string is refused, and the value is left as it was.
    EXPECT_EQ(controller->getParamValueByString(3, nullptr, value), kResultFalse);
    EXPECT_EQ(value, 0.125);
}

// A meter reply with the given attributes, made by the host.
IMessage* meterMessage(HostApplication* host, const char* id, const double* input, const double* output)
{
    // The host makes the message, asked with the IMessage interface ID as both class and
    // interface. A null ID, input or output leaves that part unset.
    IMessage* message = nullptr;
    TUID iid;
    IMessage::iid.toTUID(iid);
    host->createInstance(iid, iid, reinterpret_cast<void**>(&message));
    if (id)
        message->setMessageID(id);
    if (input)
        message->getAttributes()->setFloat("input", *input);
    if (output)
        message->getAttributes()->setFloat("output", *output);
    return message;
}

TEST_F(ControllerTest, MeterReplyStoresItsPeaks)
{
    struct Case {
        const char* name;
        const double* input;
        const double* output;
        float expectedInput;
        float expectedOutput;
    };
    const double in = 0.25;
    const double out = 0.8125;
    const Case cases[] = {
        {"both", &in, &out, 0.25f, 0.8125f},
        {"input only", &in, nullptr, 0.25f, 0.0f},
        {"output only", nullptr, &out, 0.0f, 0.8125f},
        {"neither", nullptr, nullptr, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The meters are preset to 0.5, so a peak missing from the reply can be seen to become 0.0
        // and not be kept.
        controller->inputMeter.exchange(0.5f);
        controller->outputMeter.exchange(0.5f);
        IMessage* message = meterMessage(host, "VreskelMeters", c.input, c.output);
        EXPECT_EQ(controller->notify(message), kResultOk);
        message->release();
        EXPECT_EQ(controller->inputMeter.load(), c.expectedInput);
        EXPECT_EQ(controller->outputMeter.load(), c.expectedOutput);
    }
}

TEST_F(ControllerTest, LaterMeterReplyReplacesAnEarlierOne)
{
    // The second reply's peaks must replace the first reply's, not be combined with them.
    const double in1 = 0.9, out1 = 0.7, in2 = 0.125, out2 = 0.0625;
    IMessage* first = meterMessage(host, "VreskelMeters", &in1, &out1);
    IMessage* second = meterMessage(host, "VreskelMeters", &in2, &out2);
    EXPECT_EQ(controller->notify(first), kResultOk);
    EXPECT_EQ(controller->notify(second), kResultOk);
    first->release();
    second->release();
    EXPECT_EQ(controller->inputMeter.load(), 0.125f);
    EXPECT_EQ(controller->outputMeter.load(), 0.0625f);
}

// A message from a peer that has no attribute list.
struct MessageWithoutAttributes : HostMessage {
    // Returns no attribute list, as a peer without one would.
    IAttributeList* PLUGIN_API getAttributes() override { return nullptr; }
};

TEST_F(ControllerTest, AMessageWithoutAttributeListIsRefusedOrCarriesNoPeaks)
{
    controller->inputMeter.exchange(0.5f);
    controller->outputMeter.exchange(0.25f);
    // Without a list, a message that is not a meter reply is refused and leaves both meters alone.
    for (const char* id : {"TextMessage", "VreskelMeterRequest", "other"}) {
        SCOPED_TRACE(id);
        auto* message = new MessageWithoutAttributes;
        message->setMessageID(id);
        EXPECT_EQ(controller->notify(message), kResultFalse);
        message->release();
    }
    EXPECT_EQ(controller->inputMeter.load(), 0.5f);
    EXPECT_EQ(controller->outputMeter.load(), 0.25f);

    // A meter reply without a list carries no peaks.
    auto* reply = new MessageWithoutAttributes;
    reply->setMessageID("VreskelMeters");
    // A meter reply without a list is accepted and sets both peaks to zero.
    EXPECT_EQ(controller->notify(reply), kResultOk);
    reply->release();
    EXPECT_EQ(controller->inputMeter.load(), 0.0f);
    EXPECT_EQ(controller->outputMeter.load(), 0.0f);

    // With its list and its text, a text message still reaches the SDK's handler.
    IMessage* text = meterMessage(host, "TextMessage", nullptr, nullptr);
    // The same text ID that was refused without a list is accepted here, once it has a list
    // holding Text.
    text->getAttributes()->setString("Text", STR16("hello"));
    EXPECT_EQ(controller->notify(text), kResultOk);
    text->release();
}

TEST_F(ControllerTest, OtherMessagesGoToTheBaseAndLeaveTheMeters)
{
    controller->inputMeter.exchange(0.5f);
    controller->outputMeter.exchange(0.25f);
    const double v = 0.9;
    // Only the exact, case-sensitive meter ID counts. A suffixed ID, a lowercase ID, the request
    // ID and a text message with no Text are all refused, and the meters stay as they were.
    for (const char* id : {"VreskelMeters2", "vreskelmeters", "VreskelMeterRequest", "TextMessage"}) {
        SCOPED_TRACE(id);
        IMessage* message = meterMessage(host, id, &v, &v);
        EXPECT_EQ(controller->notify(message), kResultFalse);
        message->release();
    }
    IMessage* withoutId = meterMessage(host, nullptr, &v, &v);
    // A message with no ID is refused as well.
    EXPECT_EQ(controller->notify(withoutId), kResultFalse);
    withoutId->release();
    // A null message is an invalid argument.
    EXPECT_EQ(controller->notify(nullptr), kInvalidArgument);
    EXPECT_EQ(controller->inputMeter.load(), 0.5f);
    EXPECT_EQ(controller->outputMeter.load(), 0.25f);
}

} // namespace
