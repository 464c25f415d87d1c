#pragma once

#include "framework/InternalPlugin.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

#include <memory>
#include <vector>

/** A column of knobs for an internal processor: its name at the top and, below, one square
    knob for each of its first parameters, as many as the column's height holds. Drawn as a
    small container, like the slots of the effects rack. Knobs are made when a height first
    needs them and kept for later sizes. No editor shows one yet; it is there for a view that
    wants a processor's controls without its own editor. Message thread only; the processor
    must outlive the panel. */
class InternalPluginPanel : public ColorShiftingComponent
{
public:
    explicit InternalPluginPanel (InternalPlugin& processor);
    ~InternalPluginPanel() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    int getNumKnobs() const noexcept                { return (int) knobs.size(); }
    VQ_Slider* getKnob (int index) const noexcept   { return knobs[(size_t) index].get(); }

private:
    InternalPlugin& processor;
    std::vector<std::unique_ptr<VQ_Slider>> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPluginPanel)
};
