#include "WindowShowing.h"

#include <algorithm>
#include <vector>

namespace WindowShowingDetail
{
    struct Kept
    {
        const juce::ComponentPeer* peer = nullptr;
        juce::uint32 askedAtMs = 0;
        bool minimised = false;
    };

    /** A few windows at most: the editor and the effect windows opened from it. */
    std::vector<Kept>& kept()
    {
        static std::vector<Kept> list;
        return list;
    }
}

bool WindowShowing::isShowing (const juce::Component& component)
{
    const auto* top = &component;

    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;

        top = c;
    }

    auto* peer = top->getPeer();
    if (peer == nullptr)
        return false;

    auto& list = WindowShowingDetail::kept();
    const auto now = juce::Time::getMillisecondCounter();

    // Windows closed since they were asked drop out; a new one may reuse an old one's address.
    list.erase (std::remove_if (list.begin(), list.end(), [now] (const auto& k)
                                {
                                    return now - k.askedAtMs >= (k.minimised ? minimisedKeptMs : showingKeptMs);
                                }),
                list.end());

    for (const auto& k : list)
        if (k.peer == peer)
            return ! k.minimised;

    const auto minimised = peer->isMinimised();
    list.push_back ({ peer, now, minimised });
    return ! minimised;
}

void WindowShowing::forgetAll() noexcept
{
    WindowShowingDetail::kept().clear();
}
