#pragma once

#include "framework/EffectsReferencer.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

/** A two-parameter pad: a press or drag on it sets its X and Y parameters from the pointer,
    with a small slider for each along its left and bottom edges that fades out while the pad
    is pressed. It starts on two parameters of its own ("X" and "Y", 0 to 1) and can follow
    the first two parameters of an effects chain through a shared referencer.

    It owns its own two parameters and its sliders; parameters bound from elsewhere belong to
    their processor and are held weakly. Message thread only. */
class XY : public ColorShiftingComponent,
           private juce::Value::Listener,
           private juce::ChangeListener
{
public:
    XY();
    ~XY() override;

    /** Follows another chain's referencer (null for none). */
    void setFXRef (EffectsReferencer* referencer);
    void linkXY (MidiParam* x, MidiParam* y);
    /** Sets both parameters from a point of the pad, as a press there would. */
    void setXY (float x, float y);
    /** Re-binds to the referenced chain's parameters 0 and 1, when there is a chain. */
    void refreshUI();

    MidiParam* getXParam() const noexcept { return xParam.get(); }
    MidiParam* getYParam() const noexcept { return yParam.get(); }
    VQ_Slider& getXSlider() noexcept { return xSlider; }
    VQ_Slider& getYSlider() noexcept { return ySlider; }

    /** True while the pad is pressed. */
    juce::Value pressed { juce::var (false) };

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void valueChanged (juce::Value&) override { repaint(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshUI(); }
    void fadeSliders (float alpha, int ms);

    EffectsReferencer::Ptr fxRef;
    std::unique_ptr<MidiParam> ownX { std::make_unique<MidiParam> ("X", juce::NormalisableRange<float> (0.0f, 1.0f)) };
    std::unique_ptr<MidiParam> ownY { std::make_unique<MidiParam> ("Y", juce::NormalisableRange<float> (0.0f, 1.0f)) };
    juce::WeakReference<MidiParam> xParam { ownX.get() }, yParam { ownY.get() };
    juce::ComponentAnimator animator;
    VQ_Slider xSlider { ownX.get() }, ySlider { ownY.get() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XY)
};
