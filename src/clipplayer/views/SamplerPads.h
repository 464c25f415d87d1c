#pragma once

#include "framework/InternalPlugin.h"
#include "SampleDropTarget.h"
#include "ui/editor/DynamicControl.h"
#include "ui/style/ScreenSheen.h"
#include "ui/style/SyncRepaintComponent.h"

class SamplePlayer;

/** A drum pad of one clip player: a press in its upper-left area (55 % of each side) launches
    the clip, or offers the load menu when the pad is empty; a right-click opens the load and
    MIDI-learn menu; files, library items, web links and plug-ins dropped on it load into the
    player (a plug-in into the player's own effects chain); an owned clip can be dragged out as
    a file. It paints the player's state as a tinted frame with the state icon, a quarter bar
    of the clip's levels around the play position, the download ring and a sheen.

    Launches go through "Launch" with a gesture around each press, so a host records them.
    Message thread only; holds the player weakly and draws nothing once it is gone. */
class SamplerPad : public SyncRepaintComponent,
                   public juce::ChangeListener,
                   public SampleDropTarget
{
public:
    explicit SamplerPad (SamplePlayer* player);
    ~SamplerPad() override;

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void fileDragEnter (const juce::StringArray&, int, int) override {}

    /** Whether a point of the pad lies in its launch area. */
    bool isInLaunchArea (juce::Point<int> p) const noexcept;

    SamplePlayer* getSamplePlayer() const override;
    const juce::Path& getWavePath() const noexcept { return wavePath; }
    MidiParam* getLaunchParam() const noexcept { return launchParam; }

    /** A quarter bar of the clip centred on the play position, as an outline over the band
        from half to three quarters of the height with its reflection below. */
    void build_wave_path();

protected:
    bool hasNewFrame() override;

private:
    void showPadMenu();
    void loadDropped (const juce::String& text);

    MidiParam* launchParam = nullptr;
    juce::WeakReference<InternalPlugin> player;
    ViewFeed<AudioNode::Meters>::Attachment meters;   // the pad glows with the player's level
    juce::SharedResourcePointer<MySharedData> shared;
    bool gestureOpen = false;
    juce::Path wavePath;
    ScreenSheen sheen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerPad)
};

/** The result handler of every pad menu: the player's load menu and the launch parameter's
    learn menu each act on their own item ids. */
void myMenuCallback (int result, SamplerPad* pad);

/** "Samplers": a grid of drum pads, one per clip player, in rows; the container grows to hold
    its pads. Owns the pads, not the players. Message thread only. */
class PadsContainer : public DynamicControl
{
public:
    PadsContainer (juce::Array<SamplePlayer*> players, int rows);
    ~PadsContainer() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override { repaint(); }

    SamplerPad* getPad (int i) const { return pads[i]; }
    int getNumPads() const noexcept  { return pads.size(); }

private:
    juce::Array<SamplePlayer*> players;
    int rows;
    juce::OwnedArray<SamplerPad> pads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadsContainer)
};
