#pragma once

#include "framework/AudioNode.h"
#include "ui/style/StaticLayer.h"
#include "ui/style/SyncRepaintComponent.h"
#include "ui/style/VQ_Slider.h"

/** The stereo level meter of an AudioNode: two vertical bars on a decibel scale (the RMS
    level), each with a peak marker that jumps up at once and falls back 5 % of the way per
    repaint, tinted red as the peak nears the top, under a gain fader on a parameter (by
    default the node's own "Volume", whose range sets the scale, -80 to +6 dB).

    The meter attaches to the node's meters, which exist while a meter shows them; the node's
    levels are written on the audio thread and read here without a lock. The node must
    outlive the meter. Repainted on the display's refresh, message thread only. */
class AudioLevelIndicator : public SyncRepaintComponent
{
public:
    AudioLevelIndicator (AudioNode* node, const juce::String& name);

    void setAudioNode (AudioNode* node);
    /** Puts a fader on `param` over the meter; with `takeScale` the scale becomes its range. */
    void addSliderParam (MidiParam* param, bool takeScale);
    void setSliderVisible (bool visible);

    VQ_Slider* getGainSlider() const noexcept { return gainSlider.get(); }
    float getMinDb() const noexcept { return minDb; }
    float getMaxDb() const noexcept { return maxDb; }
    /** The falling peak marker of a channel, as a position 0..1 on the scale. */
    float getPeakHold (int channel) const noexcept { return peakHold[channel & 1]; }

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    /** A frame when a bar, a peak marker or the red tint would move by a pixel or more. */
    bool hasNewFrame() override;

private:
    /** Where a channel's bar top and peak marker land, as a share of the scale. */
    float levelPosition (int channel) const noexcept;
    float peakPosition (int channel) const noexcept;
    /** Both channels' bars at full height, made once per size: a frame shows each bar as the
        part of its column below the level, so no gradient is filled and no line stroked
        per frame. */
    const juce::Image& fullBars();
    void paintBar (juce::Graphics&, const juce::Image& bars, int channel, float top) const;
    /** A channel's bar across a meter `width` wide (its y and height left 0). */
    static juce::Rectangle<float> barColumn (int channel, float width) noexcept;

    float minDb = -80.0f, maxDb = 0.0f;
    AudioNode* node = nullptr;
    ViewFeed<AudioNode::Meters>::Attachment meters;
    juce::ColourGradient gradient;
    StaticLayer bars;
    std::unique_ptr<VQ_Slider> gainSlider;
    bool sliderVisible = true;
    float peakHold[2] = { 0.0f, 0.0f };

    /** The positions hasNewFrame measured, painted by the frame it lets through. */
    struct Measured
    {
        float level = 0.0f, peak = 0.0f;
    };
    Measured measured[2];
    bool haveMeasured = false;
    juce::uint32 measuredAt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLevelIndicator)
};

/** A column of dots that light with a processor's MIDI input (or output) activity. */
class MidiLevelIndicator : public SyncRepaintComponent
{
public:
    MidiLevelIndicator (InternalPlugin* plugin, bool output);

    void paint (juce::Graphics&) override;

protected:
    bool hasNewFrame() override;

private:
    float level() const noexcept;

    juce::WeakReference<InternalPlugin> plugin;
    bool output;
};
