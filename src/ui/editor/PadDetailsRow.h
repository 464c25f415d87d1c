#pragma once

#include "ui/style/ColorShiftingComponent.h"

#include "framework/EffectsReferencer.h"

/** Stand-in for the effect-chain details row, until the chain row views arrive: the name of
    the chain a referencer points at. Message thread only. */
class PadDetailsRow : public ColorShiftingComponent
{
public:
    explicit PadDetailsRow (EffectsReferencer* referencer);

    void paint (juce::Graphics&) override;

private:
    EffectsReferencer::Ptr referencer;
};
