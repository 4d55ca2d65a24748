#pragma once

// A host destroys an LV2 instance on a thread of its own, while JUCE's LV2 client goes on running
// the plug-in's timers on its own message thread; the processor's parameter tree has one, which
// then ran on the tree being destroyed (a use-after-free that AddressSanitizer caught in the
// hosted bypass test, and a crash in a host removing the plug-in). JUCE requires a timer destroyed
// off the message thread to be destroyed holding the message manager's lock. The patched client
// (third_party/juce-patches) deletes its instances through this.

#include <optional>
#include <utility>

#include <juce_events/juce_events.h>

namespace quarmont::jucepatches
{
/** Runs DELETE_INSTANCE so that no timer of the plug-in runs meanwhile. MessageThread is the
    client's message thread, shared through juce::SharedResourcePointer, of which the instance
    being deleted holds one reference. While others (more instances, an open UI) keep that thread,
    the deletion holds the message manager's lock; the last instance stops the thread first
    instead (it could not stop it while holding the lock, and JUCE shuts down as it goes). */
template <typename MessageThread, typename DeleteInstance>
void deleteWithNoTimerRunning (DeleteInstance&& deleteInstance)
{
   #if JUCE_LINUX || JUCE_BSD
    // Two references: the instance's own and the one asking here.
    const auto othersKeepTheMessageThread = juce::SharedResourcePointer<MessageThread>().getReferenceCount() > 2;

    if (! othersKeepTheMessageThread)
        juce::SharedResourcePointer<MessageThread>()->stop();

    std::optional<juce::MessageManagerLock> lock;

    if (othersKeepTheMessageThread)
        lock.emplace();
   #endif

    std::forward<DeleteInstance> (deleteInstance)();
}
} // namespace quarmont::jucepatches
