#pragma once

#include "modulation/WaveGenerator.h"
#include "WaveformComboBox.h"
#include "framework/views/XY_Graph.h"

/** Draws the wave of a WaveGenerator as a window centred on the generator's running phase,
    each pixel standing for 100 samples of its motion, with a small wave-type combo that shows
    while the mouse is over the graph. The LFO editors embed one and link "Freq" and "Amp" as
    its axes; a linked vertical parameter scales the drawn wave. */
class WaveGeneratorGraph : public XY_Graph,
                           public juce::ChangeListener
{
public:
    explicit WaveGeneratorGraph (WaveGenerator::Ptr generator);
    ~WaveGeneratorGraph() override;

    /** Shows another generator and brings the combo in line with its wave type. */
    void setWaveGenerator (WaveGenerator::Ptr newGenerator);

    /** Owners call it after changing the wave type themselves. */
    void refreshUI();

    void refreshGraph() override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Draws a curve (its own y range given) over the view's dark background with a filled
        area to its zero line; returns the transform that fitted the curve into the view. */
    static juce::AffineTransform paintAsGraph (juce::Graphics& g, juce::Component& component, juce::Path& path,
                                               juce::Range<float> verticalRange);

    WaveformComboBox& getWaveCombo() noexcept { return waveCombo; }
    int getNumPoints() const noexcept { return numPoints; }

protected:
    void addGraphState (FrameDigest&) override;

private:
    void updateComboSelection();
    void applyPickedWaveType();

    WaveGenerator::Ptr generator;
    WaveformComboBox waveCombo { "wave" };
    int numPoints = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGeneratorGraph)
};
