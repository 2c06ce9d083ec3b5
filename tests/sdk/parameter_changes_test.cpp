/*
 * Exercises the SDK's hosting classes ParameterValueQueue and ParameterChanges through their
 * interfaces. For the queue it checks point ordering, replacement at a repeated offset, bounds on
 * point indices and clearing. For the list it checks queue reuse per parameter ID, growth past the
 * initial room, clearing and interface queries. Each test owns one object through an IPtr that
 * takes over the reference from new, so the object is freed at the end of the test.
 */
#include "public.sdk/source/vst/hosting/parameterchanges.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using Points = std::vector<std::pair<int32, ParamValue>>;

// Reads every point in index order into offset and value pairs, so that a whole queue can be
// compared with one expected list.
Points pointsOf (IParamValueQueue& queue)
{
    Points points;
    for (int32 i = 0; i < queue.getPointCount (); ++i)
    {
        // The -1 seeds make a getPoint that reports success without writing its outputs show up as
        // a mismatch.
        int32 offset = -1;
        ParamValue value = -1.0;
        EXPECT_EQ (queue.getPoint (i, offset, value), kResultOk);
        points.emplace_back (offset, value);
    }
    return points;
}

TEST (ParameterValueQueue, KeepsPointsInOffsetOrderAndReportsWhereEachWent)
{
    // false tells IPtr not to add a reference of its own, because it takes over the one that new
    // gave.
    IPtr<ParameterValueQueue> queue {new ParameterValueQueue (7), false};
    EXPECT_EQ (queue->getParameterId (), 7u);

    const struct
    {
        int32 offset;
        ParamValue value;
        int32 expectedIndex;
    } adds[] = {{300, 0.3, 0}, {100, 0.1, 0}, {500, 0.5, 2}, {200, 0.2, 1}, {-4, 0.9, 0}};
    for (const auto& add : adds)
    {
        int32 index = -1;
        ASSERT_EQ (queue->addPoint (add.offset, add.value, index), kResultOk);
        EXPECT_EQ (index, add.expectedIndex) << add.offset;
    }
    EXPECT_EQ (pointsOf (*queue),
               (Points {{-4, 0.9}, {100, 0.1}, {200, 0.2}, {300, 0.3}, {500, 0.5}}));
}

TEST (ParameterValueQueue, APointAtAnOffsetAlreadyPresentReplacesItsValue)
{
    IPtr<ParameterValueQueue> queue {new ParameterValueQueue (1), false};
    int32 index = -1;
    queue->addPoint (0, 0.0, index);
    queue->addPoint (128, 0.25, index);
    queue->addPoint (256, 1.0, index);

    // A second point at offset 128 replaces the value in place: the index reports the existing
    // position 1 and the count stays at three.
    ASSERT_EQ (queue->addPoint (128, 0.75, index), kResultOk);
    EXPECT_EQ (index, 1);
    EXPECT_EQ (pointsOf (*queue), (Points {{0, 0.0}, {128, 0.75}, {256, 1.0}}));
}

TEST (ParameterValueQueue, RefusesIndicesOutsideItsPointsAndEmptiesOnClear)
{
    IPtr<ParameterValueQueue> queue {new ParameterValueQueue (2), false};
    int32 index = -1;
    queue->addPoint (10, 0.5, index);

    int32 offset = 99;
    ParamValue value = 99.0;
    // With one point present, index 1 is one past the end and -1 is below the start, so both are
    // refused.
    EXPECT_EQ (queue->getPoint (1, offset, value), kResultFalse);
    EXPECT_EQ (queue->getPoint (-1, offset, value), kResultFalse);
    // The 99 sentinels show that a refused getPoint writes neither output.
    EXPECT_EQ (offset, 99);
    EXPECT_EQ (value, 99.0);

    // After clear, the queue keeps no points, so index 0 is refused as well.
    queue->clear ();
    EXPECT_EQ (queue->getPointCount (), 0);
    EXPECT_EQ (queue->getPoint (0, offset, value), kResultFalse);
}

TEST (ParameterChanges, ReusesTheQueueOfAnIdAlreadyInTheList)
{
    IPtr<ParameterChanges> changes {new ParameterChanges (2), false};
    EXPECT_EQ (changes->getParameterCount (), 0);

    int32 index = -1;
    // addParameterData returns the queue for the ID and writes its position in the list to index.
    IParamValueQueue* first = changes->addParameterData (3, index);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (index, 0);
    IParamValueQueue* second = changes->addParameterData (8, index);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (index, 1);
    int32 pointIndex = -1;
    first->addPoint (0, 0.5, pointIndex);

    // An ID already in the list gives back the same queue with its points kept and its original
    // index 0; no second entry is made.
    IParamValueQueue* again = changes->addParameterData (3, index);
    EXPECT_EQ (again, first);
    EXPECT_EQ (index, 0);
    EXPECT_EQ (again->getPointCount (), 1);
    EXPECT_EQ (changes->getParameterCount (), 2);
    EXPECT_EQ (changes->getParameterData (0), first);
    EXPECT_EQ (changes->getParameterData (1), second);
    EXPECT_EQ (changes->getParameterData (1)->getParameterId (), 8u);
}

TEST (ParameterChanges, GrowsBeyondItsInitialRoom)
{
    // The initial room is one entry, yet all five adds must succeed, with indices following the
    // order of the adds.
    IPtr<ParameterChanges> changes {new ParameterChanges (1), false};
    for (ParamID id = 0; id < 5; ++id)
    {
        int32 index = -1;
        IParamValueQueue* queue = changes->addParameterData (id, index);
        ASSERT_NE (queue, nullptr);
        EXPECT_EQ (index, static_cast<int32> (id));
        EXPECT_EQ (queue->getParameterId (), id);
    }
    EXPECT_EQ (changes->getParameterCount (), 5);
    // Index 5 is one past the last entry and -1 is below the first; both give null.
    EXPECT_EQ (changes->getParameterData (5), nullptr);
    EXPECT_EQ (changes->getParameterData (-1), nullptr);
}

TEST (ParameterChanges, ClearQueueEmptiesTheListAndHandsOutCleanQueues)
{
    IPtr<ParameterChanges> changes {new ParameterChanges (1), false};
    int32 index = -1;
    int32 pointIndex = -1;
    changes->addParameterData (3, index)->addPoint (0, 0.5, pointIndex);

    // clearQueue empties the list, so index 0 no longer names a queue.
    changes->clearQueue ();
    EXPECT_EQ (changes->getParameterCount (), 0);
    EXPECT_EQ (changes->getParameterData (0), nullptr);

    // The next add gets a queue that carries the new ID 9 and none of the point added earlier
    // under ID 3.
    IParamValueQueue* queue = changes->addParameterData (9, index);
    ASSERT_NE (queue, nullptr);
    EXPECT_EQ (index, 0);
    EXPECT_EQ (queue->getParameterId (), 9u);
    EXPECT_EQ (queue->getPointCount (), 0);
}

TEST (ParameterChanges, AnswersItsInterface)
{
    // Built with the default constructor, because only the interface query is under test.
    IPtr<ParameterChanges> changes {new ParameterChanges, false};
    IParameterChanges* answer = nullptr;
    ASSERT_EQ (changes->queryInterface (IParameterChanges::iid, reinterpret_cast<void**> (&answer)),
               kResultOk);
    EXPECT_EQ (answer, changes.get ());
    // The successful query added a reference, which is released here.
    answer->release ();
    // none is preset to a non-null address, so the check below sees the refused query actively
    // write null.
    void* none = &answer;
    EXPECT_EQ (changes->queryInterface (IParamValueQueue::iid, &none), kNoInterface);
    EXPECT_EQ (none, nullptr);
}

} // namespace
