#pragma once

/** Tells an equaliser when one of its bands can be left out of the block without changing a
    single sample: while the band's design is exactly the identity (a peak or shelf at 0 dB
    gives coefficients with b = a), once its coefficient glide is over and one whole block has
    come out of it unchanged, which shows that its filter state has died away.

    Leaving a band out keeps its coefficients and its (silent) state as they are, so it takes
    up again seamlessly when a new design comes. Belongs to the owner's audio thread. */
class TransparentBandTracker
{
public:
    /** The band starts anew: it comes into use, or its shape or slope changed. */
    void restart() noexcept
    {
        identityDesign = false;
        skipping = false;
        samplesSinceDesign = 0;
    }

    /** A design reached the band; identity says whether it passes everything unchanged. */
    void designed (bool identity) noexcept
    {
        identityDesign = identity;
        skipping = false;
        samplesSinceDesign = 0;
    }

    /** Whether the band can be left out of this block. */
    bool canSkip() const noexcept { return skipping; }

    /** Whether this block should be compared with what the band made of it. */
    bool wantsCheck (int glideLength) const noexcept
    {
        return identityDesign && ! skipping && samplesSinceDesign >= glideLength;
    }

    /** After the band ran over a block; unchanged is the comparison, when one was made. */
    void processed (int numSamples, bool unchanged) noexcept
    {
        if (samplesSinceDesign < (1 << 30))
            samplesSinceDesign += numSamples;

        skipping = unchanged;
    }

private:
    bool identityDesign = false;
    bool skipping = false;
    int samplesSinceDesign = 0;
};
