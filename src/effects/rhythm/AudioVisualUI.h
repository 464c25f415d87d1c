#pragma once

#include "OscScope.h"
#include "ui/style/ColorShiftingComponent.h"

class AudioVisualAP;

/** The AudioVisual analyser's editor: the views of its output, chosen with a combo box at the
    top. The processor outlives it. Message thread. */
class AudioVisualUI : public ColorShiftingComponent
{
public:
    explicit AudioVisualUI (AudioVisualAP* processor);

    void resized() override;
    /** Shows the view the combo box names. */
    void refreshUI();

    OscScope& getScope() noexcept           { return scope; }
    juce::ComboBox& getChooser() noexcept   { return chooser; }

    enum ViewId { inputView = 1 };

private:
    AudioVisualAP* processor;
    OscScope scope;
    juce::ComboBox chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioVisualUI)
};
