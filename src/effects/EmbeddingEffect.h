#pragma once

#include "framework/InternalPlugin.h"

#include <vector>

/** An effect built from embedded processors that it owns as members and runs inside its own
    block (an equaliser, a compressor, a filter, an analyser). Each embedded part gets the
    host's play head with the effect, so that measure-locked rates and analysers follow the
    transport; with `loadsWithParts`, the effect also counts as loading while any part is.

    Threads: the parts are named once, in the constructor; setPlayHead and isLoading run on
    whichever thread the host calls them from and only read that list. */
class EmbeddingEffect : public InternalPlugin
{
public:
    void setPlayHead (juce::AudioPlayHead*) override;
    bool isLoading() const override;

    /** Whether any embedded part is still applying a state of its own (a restored scene hands
        each part its state, which it applies on its own load/save thread). */
    bool isAnyPartLoading() const;

protected:
    /** Stereo in and out unless other buses are given. */
    explicit EmbeddingEffect (const BusesProperties& buses = stereoBuses());

    static BusesProperties stereoBuses();

    /** Names the embedded parts, members of the effect that outlive every call here. */
    void embed (std::initializer_list<InternalPlugin*> parts, bool loadsWithParts = false);

private:
    std::vector<InternalPlugin*> embedded;
    bool loadingFollowsParts = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddingEffect)
};
