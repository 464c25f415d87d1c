#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Button.h"
#include "ui/style/VQ_Slider.h"

class ZestoraProcessor;

/** Zestora's editor: the graphic equaliser's own editor over most of the width and, in a
    column at the right, the "Limit" ("Use Limiter") and "Filter" ("Filter Mix") switches over
    the "Q" and "Mix" knobs. The equaliser's bands are the effect's band parameters (they
    share their values), so a band moved here is the band the host sees. The embedded
    compressor has no control: the effect does not use it.

    Owns its controls and the equaliser's editor; the processor outlives it. Message thread. */
class ZestoraProcessorUI : public ColorShiftingComponent
{
public:
    explicit ZestoraProcessorUI (ZestoraProcessor* processor);
    ~ZestoraProcessorUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    VQ_Button& getLimitButton() noexcept        { return limitButton; }
    VQ_Button& getFilterButton() noexcept       { return filterButton; }
    VQ_Slider& getQKnob() noexcept              { return qKnob; }
    VQ_Slider& getMixKnob() noexcept            { return mixKnob; }
    juce::Component& getEqualiserView() noexcept { return *equaliserView; }

private:
    ZestoraProcessor* processor;
    VQ_Button limitButton, filterButton;
    VQ_Slider qKnob, mixKnob;
    std::unique_ptr<juce::Component> equaliserView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZestoraProcessorUI)
};
