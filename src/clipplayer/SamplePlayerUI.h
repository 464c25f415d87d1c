#pragma once

#include "WaveformDisplay.h"
#include "ui/style/VQ_Button.h"

/** The big launch button of a clip player, bound to "Launch" (momentary): a rounded face in
    the player's state colour with the icon of what a press would do. While a loop waits or a
    recording finishes it blinks: every 300 ms on its own, or on every quarter note of the
    shared transport when a host drives the player. Message thread only. */
class LaunchButton : public VQ_Button,
                     public juce::Timer
{
public:
    explicit LaunchButton (SamplePlayer* player);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    juce::WeakReference<InternalPlugin> player;
    ViewFeed<AudioNode::Meters>::Attachment meters;   // the player's level brightens the button while it plays
    juce::uint32 blinkStart = 0;
    juce::SharedResourcePointer<MySharedData> shared;
};

/** "Play", drawn lit while the player plays. Listens to the player's changes. */
class PlayButton : public VQ_Button
{
public:
    explicit PlayButton (SamplePlayer* player);
    ~PlayButton() override;

    void paint (juce::Graphics&) override;

private:
    juce::WeakReference<InternalPlugin> player;
};

/** "Stop", drawn lit while the player does not play. Listens to the player's changes. */
class StopButton : public VQ_Button
{
public:
    explicit StopButton (SamplePlayer* player);
    ~StopButton() override;

    void paint (juce::Graphics&) override;

private:
    juce::WeakReference<InternalPlugin> player;
};

/** The play-mode indicator: a glyph for loop, drum, sample or track under "mode"; any click
    advances the mode. Message thread only; holds the player weakly. */
class PlayModeToggle : public juce::Component,
                       public juce::SettableTooltipClient,
                       public juce::ChangeListener
{
public:
    explicit PlayModeToggle (SamplePlayer* player);
    ~PlayModeToggle() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    juce::WeakReference<InternalPlugin> player;
};

/** The transport strip, the clip player's own editor view: its waveform on top, the launch
    button at the bottom left with play, stop, record and stack beside it, and the play-mode
    indicator at the bottom right. Every button changes one of the player's parameters, so
    every click is host-visible and MIDI-learnable; the strip only reads the player to draw.
    Below 100 pixels of width the waveform is hidden.

    Lives no longer than its player (the player's editor owns it). Message thread only. */
class SamplePlayerUI : public juce::Button::Listener,
                       public ColorShiftingComponent,
                       public juce::TooltipClient,
                       public juce::ChangeListener
{
public:
    explicit SamplePlayerUI (SamplePlayer* player);
    ~SamplePlayerUI() override;

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    WaveformViewer& getWaveform() noexcept     { return waveform; }
    PlayModeToggle& getModeToggle() noexcept   { return modeToggle; }
    LaunchButton& getLaunchButton() noexcept   { return launchButton; }
    VQ_Button& getPlayButton() noexcept        { return *playButton; }
    VQ_Button& getStopButton() noexcept        { return *stopButton; }
    VQ_Button& getRecordButton() noexcept      { return *recordButton; }
    VQ_Button& getStackButton() noexcept       { return *stackButton; }

private:
    juce::WeakReference<InternalPlugin> player;
    juce::DrawableButton saveButton { "save program", juce::DrawableButton::ImageOnButtonBackground };
    WaveformViewer waveform;
    PlayModeToggle modeToggle;
    LaunchButton launchButton;
    std::unique_ptr<VQ_Button> playButton, stopButton, recordButton, stackButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayerUI)
};
