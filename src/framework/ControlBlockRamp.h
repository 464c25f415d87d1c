#pragma once

#include "ControlGrid.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A gain that a processor takes at the start of each control block (see ControlGrid) and
    ramps to across it, from where the last control block ended: each frame's gain is worked
    out from its place in the control block, so the ramp comes out the same however the
    block's segments are cut. A gain that stands still is one multiplication.

    Audio thread of the processor that owns it. */
class ControlBlockRamp
{
public:
    /** Multiplies every channel of a segment that starts offset frames into its control block
        (InternalPlugin::getControlGridOffset()). At offset 0 the ramp heads for target, which
        is read nowhere else. A cleared buffer stays as it is (the ramp still moves on). */
    void apply (juce::AudioBuffer<float>& buffer, int offset, float target) noexcept
    {
        if (offset == 0)
        {
            from = to;
            to = target;
        }

        const auto n = buffer.getNumSamples();
        if (n <= 0 || buffer.hasBeenCleared())
            return;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* d = buffer.getWritePointer (c);

            if (from == to || offset >= ControlGrid::frames)
            {
                if (to != 1.0f)
                    juce::FloatVectorOperations::multiply (d, to, n);
                continue;
            }

            const auto step = (to - from) / (float) ControlGrid::frames;
            for (int k = 0; k < n; ++k)
                d[k] *= from + step * (float) juce::jmin (offset + k, ControlGrid::frames);
        }
    }

    /** The gain the running control block ramps to. */
    float getTarget() const noexcept { return to; }

private:
    float from = 0.0f, to = 0.0f;
};
