#pragma once

#include "WaveformDisplay.h"
#include "ui/style/VQ_Button.h"

struct Turntable;

/** The cue editor above the hot-cue buttons: the clip's outline with its cue points. A press
    within 10 pixels of a cue selects it and dragging moves it; a press elsewhere marks a
    position (a grey line) that "+" turns into a cue in the first empty slot; "-" empties the
    selected cue. Builds on the waveform viewer for its outline, drops and load handling.
    Message thread only. */
class CueWaveform : public WaveformViewer
{
public:
    explicit CueWaveform (SamplePlayer* player);

    void addCueAtPos();
    void remCue();
    float getCurrentPosition() const;
    /** Places and enables "+" and "-" (done at every press in the editor). */
    void refreshUI();

    int getSelectedCue() const noexcept { return selectedCue; }
    int getNewCueX() const noexcept     { return newCueX; }
    juce::TextButton& getAddButton() noexcept    { return addButton; }
    juce::TextButton& getRemoveButton() noexcept { return removeButton; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** The cue point near a pixel (the whole width stands for the whole clip), the last one
        that is, or -1. */
    int cueNear (int x) const;

    /** "+" or "-" over the button face the style sheet paints. The sign is drawn as bars in
        the button's text colour rather than as a glyph through the style sheet, whose button
        text follows the face's own colour and so vanished on this face; bars also stay crisp
        at 20 pixels in any typeface. */
    class SignButton final : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    /** Gives both buttons this editor's palette: a face of the text colour, a sign of the
        text colour at full strength. */
    void colourButtons();

    int selectedCue = -1;
    int newCueX = -1;
    SignButton addButton { "+" }, removeButton { "-" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueWaveform)
};

/** "Sampler Cues": the cue editor over eight columns of a cue button (triggers the cue) and a
    clear button (empties it), bound to the player's cue parameters, so every press is
    host-visible and learnable. A timer makes the panel follow the clip player that became
    active last while its own player does not have the focus. Message thread only. */
class CueControl : public ColorShiftingComponent,
                   public juce::TooltipClient,
                   public juce::ChangeListener,
                   public juce::Timer
{
public:
    CueControl();
    explicit CueControl (SamplePlayer* player);
    explicit CueControl (Turntable* turntable);
    ~CueControl() override;

    void setSamplePlayer (SamplePlayer*);
    void setTurntable (Turntable*);
    SamplePlayer* getSamplePlayer() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    CueWaveform& getEditor() noexcept { return *editor; }
    VQ_Button* getCueButton (int i) const   { return cueButtons[i]; }
    VQ_Button* getClearButton (int i) const { return clearButtons[i]; }

private:
    void rebuildButtons (const std::function<MidiParam* (int)>& paramFor, int firstCue, int firstClear);

    juce::WeakReference<InternalPlugin> player;
    juce::OwnedArray<VQ_Button> cueButtons, clearButtons;
    std::unique_ptr<CueWaveform> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueControl)
};
