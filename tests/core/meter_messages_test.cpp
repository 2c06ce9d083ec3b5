/*
 * Tests how the processor answers meter requests and other messages from a connected peer.
 * MeterFixture initializes the processor with a host application, connects a RecordingPeer and
 * seeds both meters with known peaks. request() sends a meter request through notify(), and each
 * test then reads what the peer recorded and what remains in inputMeter and outputMeter. A request
 * takes both peaks, leaving zero behind. Without a peer the peaks are still taken; without a host
 * context nothing is sent and nothing is taken. The last test checks the reply against a reference
 * engine after one rendered block.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "processor_harness.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "test_doubles.h"

namespace {

using namespace vk_test;

// A message from a peer that has no attribute list.
struct MessageWithoutAttributes : HostMessage {
    // Returning null here yields a message whose attribute list is missing, so the cases below can
    // check that such a message still gets kResultFalse and no meter reply.
    IAttributeList* PLUGIN_API getAttributes() override { return nullptr; }
};

// Builds a message owned by the returned pointer. A null id leaves the message without any ID, and
// withAttributes false picks the attribute-less variant above.
IPtr<IMessage> message(const char* id, bool withAttributes = true)
{
    IPtr<IMessage> m = owned(withAttributes ? new HostMessage() : new MessageWithoutAttributes());
    if (id)
        m->setMessageID(id);
    return m;
}

// A processor with a host context and a recording peer, and meters that
// hold a known peak.
struct MeterFixture : ::testing::Test {
    HostApplication host;
    RecordingPeer peer;
    // Members are built in declaration order and destroyed in reverse, so host and peer exist
    // before the processor is initialized and connected, and the processor goes before the objects
    // it points to.
    IPtr<ProbedProcessor> p = makeProcessor();

    void SetUp() override
    {
        ASSERT_EQ(p->initialize(&host), kResultOk);
        ASSERT_EQ(p->connect(&peer), kResultOk);
        // Both peaks are exact binary fractions (3/8 and 13/16), so the stored floats compare
        // equal with the doubles the reply carries.
        p->inputMeter.store(0.375f);
        p->outputMeter.store(0.8125f);
    }
    void TearDown() override { p->terminate(); }

    // The tests below show that the request ID must match exactly: near misses and case changes
    // are not treated as requests.
    tresult request() { return p->notify(message("VreskelMeterRequest")); }
};

TEST_F(MeterFixture, RequestTakesBothPeaksAndAnswersThePeer)
{
    ASSERT_EQ(request(), kResultOk);
    ASSERT_EQ(peer.received.size(), 1u);
    const ReceivedMessage& reply = peer.received[0];
    EXPECT_EQ(reply.id, "VreskelMeters");
    ASSERT_TRUE(reply.hasInput && reply.hasOutput);
    EXPECT_EQ(reply.input, 0.375);
    EXPECT_EQ(reply.output, 0.8125);
    // Both meters read zero after the reply, so a request takes the peaks rather than copying
    // them.
    EXPECT_EQ(p->inputMeter.load(), 0.0f);
    EXPECT_EQ(p->outputMeter.load(), 0.0f);

    // Nothing rendered since: the second reply carries zeros.
    ASSERT_EQ(request(), kResultOk);
    ASSERT_EQ(peer.received.size(), 2u);
    EXPECT_EQ(peer.received[1].input, 0.0);
    EXPECT_EQ(peer.received[1].output, 0.0);
}

TEST_F(MeterFixture, ActivationAndDeactivationStartThePeaksAgain)
{
    // Each pass stores fresh peaks and then changes the active state, once to true and once to
    // false. A following reply that carries zeros shows that each transition clears both meters.
    for (bool state : {true, false}) {
        p->inputMeter.store(0.5f);
        p->outputMeter.store(0.25f);
        ASSERT_EQ(p->setActive(state), kResultOk);
        ASSERT_EQ(request(), kResultOk);
        ASSERT_FALSE(peer.received.empty());
        EXPECT_EQ(peer.received.back().input, 0.0) << state;
        EXPECT_EQ(peer.received.back().output, 0.0) << state;
    }
}

TEST_F(MeterFixture, WithoutAPeerThePeaksAreStillTaken)
{
    // With the peer gone, the request still succeeds and still clears both meters, though the peer
    // records nothing.
    ASSERT_EQ(p->disconnect(&peer), kResultOk);
    EXPECT_EQ(request(), kResultOk);
    EXPECT_TRUE(peer.received.empty());
    EXPECT_EQ(p->inputMeter.load(), 0.0f);
    EXPECT_EQ(p->outputMeter.load(), 0.0f);
}

TEST_F(MeterFixture, OtherMessagesGoToTheBaseHandlerAndLeaveTheMeters)
{
    struct Case {
        const char* id; // null: a message that has no ID
        bool withAttributes;
        tresult expected;
    };
    // IDs one character longer or shorter than the request, in lower case, empty or missing, the
    // reply's own ID, and a text message without its text all come back kResultFalse, with or
    // without attributes.
    const Case cases[] = {
        {"VreskelMeters", true, kResultFalse},
        {"VreskelMeterRequestX", true, kResultFalse},
        {"VreskelMeterReques", true, kResultFalse},
        {"vreskelmeterrequest", true, kResultFalse},
        {"", true, kResultFalse},
        {"TextMessage", true, kResultFalse}, // without "Text"
        {"TextMessage", false, kResultFalse},
        {"VreskelMeters", false, kResultFalse},
        {nullptr, true, kResultFalse},
        {nullptr, false, kResultFalse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.id ? c.id : "(no ID)")
                                          << (c.withAttributes ? "" : " without attributes"));
        EXPECT_EQ(p->notify(message(c.id, c.withAttributes)), c.expected);
    }
    // A null message gets kInvalidArgument, not kResultFalse.
    EXPECT_EQ(p->notify(nullptr), kInvalidArgument);

    // A text message with its text reaches the base handler's text hook.
    IPtr<IMessage> text = message("TextMessage");
    // Only with its Text attribute set does the text message get kResultOk, unlike the
    // attribute-free rows above.
    text->getAttributes()->setString("Text", STR16("hello"));
    EXPECT_EQ(p->notify(text), kResultOk);

    // None of these messages sends anything or touches the peaks seeded in SetUp.
    EXPECT_TRUE(peer.received.empty());
    EXPECT_EQ(p->inputMeter.load(), 0.375f);
    EXPECT_EQ(p->outputMeter.load(), 0.8125f);
}

TEST(MeterMessages, WithoutAHostContextNothingIsSentAndNothingTaken)
{
    RecordingPeer peer;
    // The processor is never initialized, so it has no host context. The request still returns
    // kResultOk, but it sends no reply and leaves both peaks in place.
    auto p = makeProcessor();
    ASSERT_EQ(p->connect(&peer), kResultOk);
    p->inputMeter.store(0.5f);
    p->outputMeter.store(0.25f);
    EXPECT_EQ(p->notify(message("VreskelMeterRequest")), kResultOk);
    EXPECT_TRUE(peer.received.empty());
    EXPECT_EQ(p->inputMeter.load(), 0.5f);
    EXPECT_EQ(p->outputMeter.load(), 0.25f);
    p->disconnect(&peer);
}

// The reply after one rendered block carries the largest block peaks of that
// block's sub-blocks, as a reference engine cut the same way measures them.
TEST_F(MeterFixture, ReplyCarriesTheLargestSubBlockPeaksOfTheBlock)
{
    constexpr double kRate = 44100.0;
    ProcessSetup s = makeSetup(kRate, 512);
    ASSERT_EQ(p->setupProcessing(s), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    // This first request takes whatever activation left and becomes received[0]. The reply to
    // check is the one after the block, received[1].
    ASSERT_EQ(request(), kResultOk);

    // Input gain up at 100 and down again at 300: the peaks come from the
    // middle sub-block, not from the start of the block.
    TestQueue input(vk::kInput, {{100, 1.0}, {300, 0.0}});
    TestChanges changes;
    changes.queues = {&input};
    const std::vector<Signal> in = {fallingSquare(512, 0.5f, 40), fallingSquare(512, 0.25f, 60)};
    AudioBlock audio(2, 512, kSample32);
    audio.setInput(0, in[0]);
    audio.setInput(1, in[1]);
    audio.data.inputParameterChanges = &changes;
    ASSERT_EQ(p->process(audio.data), kResultOk);

    Values v = defaultValues();
    auto ref = referenceEngine(kRate, v);
    const ReferenceRun run =
        renderReference(*ref, v, in, {{100, vk::kInput, 6.0f}, {300, vk::kInput, -6.0f}});
    // Guards the test itself: if the largest sub-block peak equalled the last one, the reply could
    // not tell the two apart.
    ASSERT_GT(run.maxPeakIn, run.lastPeakIn);

    ASSERT_EQ(request(), kResultOk);
    ASSERT_EQ(peer.received.size(), 2u);
    EXPECT_EQ(peer.received[1].input, static_cast<double>(run.maxPeakIn));
    EXPECT_EQ(peer.received[1].output, static_cast<double>(run.maxPeakOut));
}

} // namespace
