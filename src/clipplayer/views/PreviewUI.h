#pragma once

#include "online/API_Adaptor.h"
#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"

class SamplePlayer;

/** The compact waveform of the preview strip: the clip's levels as a coloured outline with
    the play position and the clip's name, the download progress while the player downloads,
    a clear button, and for a store preview a goldenrod tint with a purchase button. Paths
    and web addresses dragged inside the program may be dropped on it. Repaints every 33 ms.

    Never outlives its player (it keeps a plain pointer). Message thread only. */
class PreviewWaveform : public ColorShiftingComponent,
                        public juce::Timer,
                        public juce::Button::Listener,
                        public juce::DragAndDropTarget
{
public:
    explicit PreviewWaveform (SamplePlayer* player);
    ~PreviewWaveform() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override { repaint(); }
    void buttonClicked (juce::Button*) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    void setDragOver (bool over) { dragOver = over; repaint(); }
    bool isDragOver() const noexcept { return dragOver; }
    juce::DrawableButton& getPurchaseButton() noexcept { return purchaseButton; }
    juce::DrawableButton& getClearButton() noexcept    { return clearButton; }

    /** Looks the loaded clip up on the service and buys it; "Clip Not Found" when the
        service does not know it. */
    void purchaseLoadedClip();

private:
    API_Adaptor client;
    juce::DrawableButton purchaseButton { "unlock", juce::DrawableButton::ImageFitted };
    juce::DrawableButton clearButton { "clear", juce::DrawableButton::ImageFitted };
    SamplePlayer* player;
    ViewFeed<AudioNode::Meters>::Attachment meters;   // the position line takes the player's level
    bool dragOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewWaveform)
};

/** The preview strip of a clip player for auditioning: play, stop and loop buttons, a level
    meter and the compact waveform. Files from the desktop and paths dragged inside the
    program load into the player; a loaded clip (not a store preview) drags out as a file.

    Never outlives its player. Message thread only. */
class SamplerPreview : public ColorShiftingComponent,
                       public juce::Button::Listener,
                       public juce::DragAndDropTarget,
                       public juce::DragAndDropContainer,
                       public juce::FileDragAndDropTarget,
                       public juce::ChangeListener
{
public:
    explicit SamplerPreview (SamplePlayer* player);
    ~SamplerPreview() override;

    void refreshUI() { repaint(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return false; }
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int, int) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::DrawableButton& getPlayButton() noexcept { return playButton; }
    juce::DrawableButton& getStopButton() noexcept { return stopButton; }
    juce::DrawableButton& getLoopButton() noexcept { return loopButton; }
    PreviewWaveform& getWaveform() noexcept        { return *waveform; }
    AudioLevelIndicator& getMeter() noexcept       { return *meter; }

private:
    SamplePlayer* player;
    juce::DrawableButton playButton { "play", juce::DrawableButton::ImageFitted };
    juce::DrawableButton stopButton { "stop", juce::DrawableButton::ImageFitted };
    juce::DrawableButton loopButton { "loop", juce::DrawableButton::ImageFitted };
    std::unique_ptr<AudioLevelIndicator> meter;
    std::unique_ptr<PreviewWaveform> waveform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerPreview)
};
