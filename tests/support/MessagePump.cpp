#include "MessagePump.h"

#include "AllocationCount.h"

namespace juce
{
    // JUCE's own dispatcher of one message, used by its message loops.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace lumenara::test
{
namespace
{
    struct PlaceholderMessage final : juce::MessageManager::MessageBase
    {
        void messageCallback() override {}
    };
}

void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages (5);
    }
    return true;
}

void makeRoomInMessageQueue (int slots)
{
    if (! ScopedAllocationCount::isAvailable())
        return;

    // A post that grows the queue grows it by half again of what it holds, at least as many
    // messages as this one posted: once that is twice the room asked for, the room is there.
    const juce::MessageManager::MessageBase::Ptr placeholder (new PlaceholderMessage());

    for (int posted = 1; posted <= 1 << 16; ++posted)
    {
        const ScopedAllocationCount count;
        if (! placeholder->post())
            return;

        if (count.get() > 0 && posted >= 2 * slots)
            return;
    }
}

} // namespace lumenara::test
