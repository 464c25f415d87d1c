#pragma once

#include "SampleDropTarget.h"
#include "framework/InternalPlugin.h"
#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/ScreenSheen.h"
#include "ui/style/SyncRepaintComponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

class SamplePlayer;
class InternalPlugin;
class AudioClip;

/** The overview strip along the bottom of a track's waveform: it shows which part of the clip
    the viewer draws (a window of start and width, fractions of the clip) and moves it: a
    press centres the window on the pointer, dragging up widens it (150 pixels add the whole
    clip), dragging down narrows it to a twentieth. Every change is broadcast; the viewer
    takes the window as its view.

    It draws the clip's file through a thumbnail of its own, opened as AudioFileOpener opens
    the clip and read on JUCE's thumbnail thread.
    Message thread only; holds the player weakly. */
class WaveNavigator : public ColorShiftingComponent,
                      public juce::ChangeListener,
                      public juce::ChangeBroadcaster,
                      private juce::Timer,
                      public juce::FileDragAndDropTarget
{
public:
    explicit WaveNavigator (SamplePlayer* player);
    ~WaveNavigator() override;

    void setFile (const juce::File& file);

    double getWindowStart() const noexcept { return windowStart; }
    double getWindowWidth() const noexcept { return windowWidth; }

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int, int) override;

private:
    void timerCallback() override;
    bool clipHasAudio() const;

    juce::File shownFile;
    juce::AudioFormatManager formats;
    juce::WeakReference<InternalPlugin> player;
    juce::AudioThumbnailCache thumbnailCache { 10 };
    juce::AudioThumbnail thumbnail { 20, formats, thumbnailCache };
    double widthAtPress = 0.1, windowStart = 0.0, windowWidth = 1.0;
    double thumbStart = 0.0, thumbEnd = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveNavigator)
};

/** One numbered hot-cue marker on a waveform: a thin line with the cue's number at its top,
    placed over the cue point of its index. Dragging moves the cue point; a click runs the
    owner's action (the viewer selects the marker); Delete or Backspace empties the cue.
    Message thread only; holds the player weakly. */
class PositionIndicator : public juce::Component,
                          public juce::KeyListener
{
public:
    PositionIndicator (SamplePlayer* player, int index);
    ~PositionIndicator() override;

    void setSamplePlayer (SamplePlayer*);

    /** Places the marker over its cue point within the view range, or hides it. */
    void checkLocation (float viewStart, float viewLength);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    bool selected = false;
    std::function<void()> onClick;
    const int index;

private:
    SamplePlayer* getPlayer() const;

    juce::WeakReference<InternalPlugin> player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PositionIndicator)
};

/** The large waveform of one clip player: the clip's level outline from its level cache
    (left channel above the centre line, right below, −48 dB on the line and +3 dB at the
    edge), the play line with a glow whose length follows the playback rate and whose
    brightness follows the output level, the title, eight cue markers and, for tracks, the
    overview strip that chooses the visible part.

    A press plays the clip from the pointer and dragging scrubs it (the player is steered
    there through "Freq"); dragging far out of the view drags the clip's file out of the
    program (never a store preview). Files, file-tree items, absolute paths and web
    addresses dropped on it load; a file the clip refused leaves the view saying why. The load button opens the player's load menu, or clears
    the player when something is loaded.

    The outline is kept as a path and rebuilt only when the player or the navigator changes,
    on a resize, and every 100 ms while recording, so a frame only fills and strokes it.
    Message thread only; holds the player weakly and draws nothing once it is gone. */
class WaveformViewer : public SyncRepaintComponent,
                       public SampleDropTarget,
                       public juce::ChangeListener,
                       public juce::Button::Listener,
                       public juce::Timer
{
public:
    explicit WaveformViewer (SamplePlayer* player);
    ~WaveformViewer() override;

    void setSamplePlayer (SamplePlayer*);
    SamplePlayer* getSamplePlayer() const override;

    void refreshUI();
    void RebuildPath();
    float getPlayPos_X() const;
    void setCueClick (std::function<void (int)> action);

    void paint (juce::Graphics&) override;
    void paintEdges (juce::Graphics&);
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    void itemDropped (const SourceDetails&) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    float getViewStart() const noexcept  { return viewStart; }
    float getViewLength() const noexcept { return viewLength; }
    const juce::Path& getWaveformPath() const noexcept { return wavePath; }
    PositionIndicator* getMarker (int i) const { return markers[i]; }
    WaveNavigator* getNavigator() const noexcept { return navigator.get(); }
    juce::DrawableButton& getLoadButton() noexcept { return loadButton; }
    double getScrubTarget() const noexcept { return scrubTarget; }

    /** The clip position under a pixel of the view. */
    double positionAt (float x) const;

    /** What the view says while it has no clip to draw: that one is loading, why the last
        file was refused, or where audio goes. */
    juce::String getEmptyText() const;

protected:
    bool hasNewFrame() override;
    int clipLength() const;
    bool clipHasAudio() const;

    juce::DrawableButton purchaseButton { "unlock", juce::DrawableButton::ImageFitted };
    juce::SharedResourcePointer<MySharedData> shared;
    juce::ColourGradient waveGradient;
    juce::Colour baseColour;
    juce::WeakReference<InternalPlugin> player;
    ViewFeed<AudioNode::Meters>::Attachment meters;   // the glow follows the player's level
    juce::Path wavePath;
    juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageFitted };
    double scrubTarget = -1.0;
    int tickCounter = 0;
    std::unique_ptr<WaveNavigator> navigator;
    juce::OwnedArray<PositionIndicator> markers;
    juce::TextButton refreshButton { "refresh" };
    float viewStart = 0.0f, viewLength = 1.0f;

private:
    void paintClip (juce::Graphics&, SamplePlayer&);
    void paintGlow (juce::Graphics&, SamplePlayer&, float xp);
    void showMetadataMenu (SamplePlayer&);
    void loadDropped (const juce::String& description, juce::Component* source);

    bool pressOnView = false;
    juce::Point<int> dragStart;
    ScreenSheen sheen;
    juce::Image outlineLayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformViewer)
};

/** The load menu's result handler: passes the choice to the viewer's player, when both
    still exist. */
void myMenuCallback (int result, WaveformViewer* viewer);
