// How the patched LV2 client deletes an instance from a host's thread: never while a timer of
// the plug-in can run on the message thread.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include <juce_events/juce_events.h>

#include "compat/juce_patches/Lv2InstanceDeletion.h"
#include "support/MessageLoop.h"

namespace
{
/** Stands in for the client's shared message thread: counts its stops. */
struct FakeMessageThread
{
    void stop() { ++stops; }
    static inline std::atomic<int> stops { 0 };
};

struct Deletion
{
    bool deleted = false;
    bool heldTheLock = false;
};

/** Deletes on a thread of its own, as a host does, while the message thread runs. */
Deletion deleteFromAHostThread()
{
    Deletion result;
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        quarmont::jucepatches::deleteWithNoTimerRunning<FakeMessageThread> ([&]
        {
            result.deleted = true;
            result.heldTheLock = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
        });
        done = true;
    });

    const auto finished = quarmont::testing::runMessagesUntil ([&] { return done.load(); });
    host.join();
    EXPECT_TRUE (finished);
    return result;
}

TEST (Lv2InstanceDeletion, TheLastInstanceStopsTheMessageThreadFirst)
{
    FakeMessageThread::stops = 0;
    juce::SharedResourcePointer<FakeMessageThread> instancesOwn;

    const auto deletion = deleteFromAHostThread();
    EXPECT_TRUE (deletion.deleted);
    EXPECT_EQ (FakeMessageThread::stops.load(), 1);
    EXPECT_FALSE (deletion.heldTheLock);
}

TEST (Lv2InstanceDeletion, WhileOthersKeepTheMessageThreadItDeletesHoldingTheLock)
{
    FakeMessageThread::stops = 0;
    juce::SharedResourcePointer<FakeMessageThread> instancesOwn, anotherInstance;

    const auto deletion = deleteFromAHostThread();
    EXPECT_TRUE (deletion.deleted);
    EXPECT_EQ (FakeMessageThread::stops.load(), 0);
    EXPECT_TRUE (deletion.heldTheLock);
}
} // namespace
