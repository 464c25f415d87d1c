#pragma once

#include "FilterGraph.h"

#include "ui/modulation/AutoModLayout.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

/** The auto filter's own editor: its graph on top, with the "Mix" fader beside it, a row of
    "Freq", "Res" and (for the shelves and peaks) "Gain" under it, and the modulation panel of
    the filter's LFO filling the rest. Below its full size the graph alone fills the editor.

    While "Gain" is switched on the graph's point moves frequency and gain rather than
    frequency and resonance. Message thread only; the processor is not owned and outlives the
    editor, which listens to its change messages. */
class AutoFilterUI : public ColorShiftingComponent,
                     public juce::ChangeListener
{
public:
    explicit AutoFilterUI (AutoFilterProcessor* processor);
    ~AutoFilterUI() override;

    /** Renamed parameters reach their sliders; then the layout follows "Gain". */
    void refreshUI();

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    FilterGraph& getGraph() noexcept            { return graph; }
    AutoModLayout& getModPanel() noexcept       { return modPanel; }
    /** The slider of the processor's parameter at index. */
    VQ_Slider* getSlider (int index) const noexcept { return sliders[index]; }

    static constexpr int fullWidth = 550, fullHeight = 420;

private:
    bool gainIsOn() const;

    AutoFilterProcessor* processor;
    FilterGraph graph;
    AutoModLayout modPanel;
    juce::OwnedArray<VQ_Slider> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterUI)
};
