#pragma once

#include "AutoModUI.h"
#include "modulation/SeqMod.h"
#include "ui/style/VQ_Slider.h"

/** The editor of a step sequence: the sequence drawn as a curve into which the user paints
    step values (top 1, middle 0, bottom -1), the playing position, knobs for the sequence's
    shape and length, and "X" to clear every step. Message thread only; the modulator guards
    its step table with its own lock. */
class SeqModUI : public AutoModUI
{
public:
    class ModGraph : public ColorShiftingComponent,
                     private juce::Timer
    {
    public:
        explicit ModGraph (SeqMod& sequence);

        /** The value a press at height y of a graph of height h writes: 1 at the top, -1 at
            the bottom. */
        static float valueAt (float y, float h) noexcept;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        /** Repaints the graph every 50 ms from now on (the editor starts it). */
        void startRepaintTimer() { startTimer (50); }

    private:
        void timerCallback() override { repaint(); }
        void write (juce::Point<float> position);

        SeqMod& seq;
    };

    explicit SeqModUI (SeqMod* sequence);
    ~SeqModUI() override;

    void paint (juce::Graphics&) override { refreshColors(); }
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    ModGraph& getGraph() noexcept { return graph; }
    VQ_Slider& getControl (int index) noexcept { return *controls[(size_t) index]; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }

    /** The controls in the order they are added: "Len", "Steps", "Shape", "Amt", "Dest",
        "Skew", "Sync", "Range". */
    enum { lenStrip, stepsKnob, shapeStrip, amtKnob, destStrip, skewKnob, syncKnob, rangeKnob };

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    SeqMod* seq;
    std::array<std::unique_ptr<VQ_Slider>, 8> controls;
    juce::TextButton clearButton;
    ModGraph graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqModUI)
};
