#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Calls a function on every change message of one broadcaster, for as long as it lives:
    lets a member react to a sibling member's messages without its owner listening itself.
    Message thread; the broadcaster must outlive it. */
class ChangeCallback final : private juce::ChangeListener
{
public:
    ChangeCallback (juce::ChangeBroadcaster& source, std::function<void()> onChange)
        : broadcaster (source), callback (std::move (onChange))
    {
        broadcaster.addChangeListener (this);
    }

    ~ChangeCallback() override { broadcaster.removeChangeListener (this); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { callback(); }

    juce::ChangeBroadcaster& broadcaster;
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE (ChangeCallback)
};
