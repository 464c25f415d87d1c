#pragma once

#include <memory>

/** Keeps JUCE and the plug-in's own message thread running while it lives, beside the hold
    that JUCE's LV2 instance keeps on them, so that the instance can be ended on that thread:
    where JUCE's were the last, ending the instance there would stop the thread from inside it.
    Made and ended on the host's thread; the last one ends the message thread, as JUCE's own
    would have. */
class Lv2MessageThreadHold
{
public:
    Lv2MessageThreadHold();
    ~Lv2MessageThreadHold();

private:
    struct Held;
    std::unique_ptr<Held> held;
};
