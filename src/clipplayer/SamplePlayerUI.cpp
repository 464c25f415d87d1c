/*
 * Draws and lays out the controls of a clip player: a strip with the waveform, the transport
 * buttons and the mode indicator. The widgets read the player's state when they paint and keep no
 * copy of it, so a repaint is enough to bring them up to date. The strip, the play and stop
 * buttons and the mode toggle register as change listeners of the player, while the launch button
 * blinks from a timer that its own paint starts. The player can go away before its widgets, so
 * they check their reference before using it after construction.
 */
#include "SamplePlayerUI.h"

#include "SamplePlayer.h"
#include "presets/PresetSavePanel.h"
#include "ui/style/PaintAsButton.h"
#include "ui/style/Screen.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"

namespace SamplePlayerUIDetail
{
    // Null when the default look and feel is not a StyleSheet, so callers must check before taking
    // icons from it.
    StyleSheet* sheet()
    {
        return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }

    // Accepts a null player, because it runs in the initialiser lists before a constructor body
    // could check.
    MidiParam* paramOf (SamplePlayer* p, int index)
    {
        return p != nullptr ? p->getControlParameter (index) : nullptr;
    }

    /** The parameter's icon (or its on-icon), fitted and centred into the button. */
    void drawParamIcon (juce::Graphics& g, juce::Component& button, MidiParam* param, bool on)
    {
        if (param == nullptr || param->getParam() == nullptr)
            return;

        const auto icon = on ? param->getParam()->getOnIcon() : param->getParam()->getIcon();
        if (icon == nullptr)
            return;

        const auto w = button.getWidth(), h = button.getHeight();
        // The margin is a fifth of the shorter side: a 20 by 20 button gets 4 pixels all round and
        // a 12 by 12 icon.
        const auto m = (float) juce::jmin (w / 5, h / 5);
        icon->drawWithin (g, juce::Rectangle<float> (m, m, (float) w - 2.0f * m, (float) h - 2.0f * m),
                          juce::RectanglePlacement::centred, 1.0f);
    }
}

//==============================================================================
LaunchButton::LaunchButton (SamplePlayer* p)
    : VQ_Button (SamplePlayerUIDetail::paramOf (p, SamplePlayer::launchParam)), player (p)
{
    if (p != nullptr)
        meters = ViewFeed<AudioNode::Meters>::Attachment (p->outNode.getMeterFeed());

    setAsButton (true);
}

// Repaints as long as the player is waiting and stops the timer otherwise. Nothing needs to start
// it again from outside, as paint does so when it meets a blinking state.
void LaunchButton::timerCallback()
{
    auto* p = static_cast<SamplePlayer*> (player.get());
    if (p != nullptr && p->getPlayState() == SamplePlayer::Waiting)
        repaint();
    else
        stopTimer();
}

// Works in three steps: builds the outline, picks the face colour from the play state, then
// chooses the icon. Without a player nothing is drawn, and without a style sheet only the face is.
void LaunchButton::paint (juce::Graphics& g)
{
    refreshColors();
    auto* p = static_cast<SamplePlayer*> (player.get());
    if (p == nullptr)
        return;

    const auto W = getWidth(), H = getHeight();
    // The corner radius is half the width, so a square button comes out nearly round.
    const auto r = W / 2;
    const auto fr = (float) r, fw = (float) W, fh = (float) H;
    const auto pi = juce::MathConstants<float>::pi;

    juce::Path outline;
    // The outline runs clockwise from the left edge, inset by a pixel for the stroke. Arc angles
    // count clockwise from twelve o'clock, so the first corner goes from 1.5 pi at nine o'clock to
    // 2 pi at the top.
    outline.startNewSubPath (1.0f, fr + 1.0f);
    outline.addArc (1.0f, 1.0f, 2.0f * fr, 2.0f * fr, 1.5f * pi, 2.0f * pi);
    outline.lineTo (fw - 1.0f - fr, 1.0f);
    outline.addArc (fw - 1.0f - 2.0f * fr, 1.0f, 2.0f * fr, 2.0f * fr, 0.0f, 0.5f * pi);
    outline.lineTo (fw - 1.0f, fh - 1.0f - fr);
    outline.addArc (fw - 1.0f - 2.0f * fr, fh - 1.0f - 2.0f * fr, 2.0f * fr, 2.0f * fr, 0.5f * pi, pi);
    outline.lineTo (fr + 1.0f, fh - 1.0f);
    outline.addArc (1.0f, fh - 1.0f - 2.0f * fr, 2.0f * fr, 2.0f * fr, pi, 1.5f * pi);
    outline.closeSubPath();

    const auto base = findColour (StyleSheet::panelColourId);
    const auto dark = base.darker (0.4f);
    auto face = base;

    const auto state = p->getPlayState();
    if (state == SamplePlayer::Waiting || state == SamplePlayer::FinishingRecording)
    {
        // Only an idle timer is started, so the repaints it causes do not reset blinkStart and
        // hold the blink at its first phase.
        if (! isTimerRunning())
        {
            blinkStart = juce::Time::getMillisecondCounter();
            startTimer (50);
        }

        // With a play head the blink follows the host's quarter notes. If the host gives no
        // position, the phase stays 0 and the face keeps its base colour.
        juce::int64 phase = 0;
        if (p->getPlayHead() != nullptr)
        {
            if (const auto pos = shared->playHead.getPosition())
                if (const auto ppq = pos->getPpqPosition())
                    phase = (juce::int64) std::floor (*ppq);
        }
        else
        {
            // Without a play head the phase changes every 300 ms: 700 ms after the start it is 2,
            // which is even and shows the base colour.
            phase = (juce::int64) ((juce::Time::getMillisecondCounter() - blinkStart) / 300);
        }

        // Testing against 0 rather than 1 also catches the odd negative beats before the host's
        // zero, where the remainder is -1.
        if (phase % 2 != 0)
            face = (p->isRecording() || p->isStacking()) ? juce::Colours::darkred.withAlpha (0.7f)
                                                         : juce::Colours::lightgreen.withAlpha (0.5f);
    }
    else
    {
        face = p->getStateColour();
    }

    if (isMouseOverOrDragging())
        face = face.withMultipliedBrightness (1.2f);

    g.setGradientFill (juce::ColourGradient (face, 0.0f, 0.0f, dark, fw, fh, false));
    g.fillPath (outline);
    g.setGradientFill (juce::ColourGradient (face.darker (0.4f), 0.0f, 0.0f, dark.darker (0.4f), fw, fh, false));
    g.strokePath (outline, juce::PathStrokeType (1.5f));

    auto* sheet = SamplePlayerUIDetail::sheet();
    if (sheet == nullptr)
        return;

    const juce::Drawable* icon = nullptr;
    // Owns the recoloured copy until the icon has been drawn; icon is a plain pointer that
    // otherwise refers to the sheet's shared drawings.
    std::unique_ptr<juce::DrawablePath> tinted;
    const auto recordingOrStacking = p->isRecording() || p->isStacking();

    // The order matters: an empty player shows what a launch would do, and Loop mode is settled
    // before the recording and stacking cases, which therefore serve the other modes.
    if (state == SamplePlayer::Empty)
        icon = p->armToRec ? &sheet->recordIcon : &sheet->playOutlineIcon;
    else if (p->getPlayMode() == SamplePlayer::Loop)
        icon = recordingOrStacking ? &sheet->recordOnIcon : (p->isPlaying() ? &sheet->loopOnIcon : &sheet->loopDimIcon);
    else if (p->isRecording())
        icon = &sheet->recordOnIcon;
    else if (p->isStacking())
    {
        // A copy: the shared icon keeps its own stroke for every other user.
        tinted.reset (static_cast<juce::DrawablePath*> (sheet->loopOnIcon.createCopy().release()));
        // Setting a stroke fill needs a path, so the cast above relies on the sheet's loopOnIcon
        // being a DrawablePath.
        tinted->setStrokeFill (juce::Colours::darkred);
        icon = tinted.get();
    }
    else if (p->isPlaying())
        icon = p->isTrack() ? &sheet->stopIcon : &sheet->playOnIcon;
    else
        icon = &sheet->playIcon;

    // Integer fifths leave a margin on each side: 60 pixels give a margin of 12 and an icon of 36.
    icon->drawWithin (g, juce::Rectangle<float> ((float) (W / 5), (float) (H / 5), (float) ((3 * W) / 5), (float) ((3 * H) / 5)),
                      juce::RectanglePlacement::stretchToFit, 1.0f);
}

//==============================================================================
PlayButton::PlayButton (SamplePlayer* p)
    : VQ_Button (SamplePlayerUIDetail::paramOf (p, SamplePlayer::playParam)), player (p)
{
    // The player must not be null here, unlike in the initialiser list above.
    p->addChangeListener (this);
}

PlayButton::~PlayButton()
{
    // The reference is empty if the player has gone first, and then there is nothing to unregister
    // from.
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

void PlayButton::paint (juce::Graphics& g)
{
    auto* p = static_cast<SamplePlayer*> (player.get());
    const auto playing = p != nullptr && p->isPlaying();
    paintAsButton (g, *this, isMouseOver (false), false, playing);
    SamplePlayerUIDetail::drawParamIcon (g, *this, boundParam(), playing);
}

StopButton::StopButton (SamplePlayer* p)
    : VQ_Button (SamplePlayerUIDetail::paramOf (p, SamplePlayer::stopParam)), player (p)
{
    p->addChangeListener (this);
}

StopButton::~StopButton()
{
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

void StopButton::paint (juce::Graphics& g)
{
    auto* p = static_cast<SamplePlayer*> (player.get());
    const auto playing = p != nullptr && p->isPlaying();
    // The reverse of the play button: Stop is shown as on while nothing is playing, which includes
    // having no player.
    paintAsButton (g, *this, isMouseOver (false), false, ! playing);
    SamplePlayerUIDetail::drawParamIcon (g, *this, boundParam(), ! playing);
}

//==============================================================================
PlayModeToggle::PlayModeToggle (SamplePlayer* p) : player (p)
{
    setTooltip ("Play mode\nIndicates the current play mode: Track, Sample, Loop or Drum");
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    p->addChangeListener (this);
}

PlayModeToggle::~PlayModeToggle()
{
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

void PlayModeToggle::mouseDown (const juce::MouseEvent&)
{
    if (auto* p = static_cast<SamplePlayer*> (player.get()))
    {
        p->toggleMode();
        // Repaints at once, without waiting for a change message from the player.
        repaint();
    }
}

void PlayModeToggle::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (player != nullptr)
        repaint();
}

void PlayModeToggle::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    // Two thirds of the height serve both as the baseline of the drawn glyphs and as the height of
    // the icon area. At a height of 36, t is 24 and the icon box is 16 high, starting at 16.
    const auto t = (float) ((2 * getHeight()) / 3);

    g.setColour (findColour (StyleSheet::raisedPanelColourId).withAlpha (0.5f));
    g.drawRoundedRectangle (1.0f, 1.0f, W - 2.0f, H - 2.0f, 4.0f, 1.5f);

    const auto text = findColour (StyleSheet::textColourId);
    g.setColour (text);
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("mode", 0, 0, getWidth(), 20, juce::Justification::centred, true);

    auto* p = static_cast<SamplePlayer*> (player.get());
    auto* sheet = SamplePlayerUIDetail::sheet();
    // The frame and the caption are already drawn at this point, so only the mode's glyph is left
    // out.
    if (p == nullptr || sheet == nullptr)
        return;

    // The limits keep the box from getting a negative size when the toggle is smaller than its
    // margins.
    const juce::Rectangle<float> glyphBox (4.0f, H - t + 4.0f, juce::jmax (0.0f, W - 8.0f), juce::jmax (0.0f, t - 8.0f));
    switch ((int) p->getPlayMode())
    {
        case SamplePlayer::Loop:
            sheet->loopIcon.drawWithin (g, glyphBox, juce::RectanglePlacement::stretchToFit, 1.0f);
            break;
        case SamplePlayer::Drum:
            // The path is built in place by the lambda, as a horizontal arrow across the toggle at
            // height t.
            g.fillPath ([&] { juce::Path a; a.addArrow ({ 5.0f, t, W - 10.0f, t }, 4.0f, 10.0f, 10.0f); return a; }());
            break;
        case SamplePlayer::Sample:
            // A horizontal line with a bar at either end.
            g.drawLine (7.0f, t, W - 7.0f, t, 2.5f);
            g.drawLine (7.0f, t - 5.0f, 7.0f, t + 5.0f, 2.5f);
            g.drawLine (W - 7.0f, t - 5.0f, W - 7.0f, t + 5.0f, 2.5f);
            break;
        case SamplePlayer::Track:
            sheet->listIcon.drawWithin (g, glyphBox, juce::RectanglePlacement::stretchToFit, 1.0f);
            break;
        default:
            break;
    }
}

//==============================================================================
SamplePlayerUI::SamplePlayerUI (SamplePlayer* p)
    : player (p), waveform (p), modeToggle (p), launchButton (p)
{
    using namespace SamplePlayerUIDetail;

    setName ("Transport");
    setRepaintsOnMouseActivity (true);

    addAndMakeVisible (waveform);
    addAndMakeVisible (launchButton);
    launchButton.setAsButton (true);
    launchButton.setTooltip ("Launch the current default action on the player");

    stopButton = std::make_unique<StopButton> (p);
    addAndMakeVisible (*stopButton);
    stopButton->setAsButton (true);
    stopButton->setTooltip ("Stop");

    playButton = std::make_unique<PlayButton> (p);
    addAndMakeVisible (*playButton);
    playButton->setTooltip ("Play");

    // Record and Stack are plain parameter buttons without a listener of their own, so the strip
    // repaints them in changeListenerCallback.
    recordButton = std::make_unique<VQ_Button> (paramOf (p, SamplePlayer::recordParam));
    stackButton = std::make_unique<VQ_Button> (paramOf (p, SamplePlayer::stackParam));
    addAndMakeVisible (*recordButton);
    addAndMakeVisible (*stackButton);
    recordButton->setTooltip ("Record");
    stackButton->setTooltip ("Stack - record new audio layer");

    addAndMakeVisible (modeToggle);

    // Added as a hidden child. Its folder image needs the style sheet and is left out without one.
    addChildComponent (saveButton);
    saveButton.addListener (this);
    if (auto* s = sheet())
        saveButton.setImages (&s->folderIcon, nullptr, nullptr, nullptr, &s->folderIcon);
    saveButton.setTooltip ("save preset");
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    saveButton.setVisible (false);

    // Registered after the buttons exist, because changeListenerCallback uses them without a
    // check.
    p->addChangeListener (this);
    // Setting the size calls resized, which also needs the buttons, so this has to stay behind
    // their creation.
    setSize (300, 180);
}

SamplePlayerUI::~SamplePlayerUI()
{
    // Unregisters first, so that no change message reaches the strip once its buttons are gone.
    if (auto* p = player.get())
        p->removeChangeListener (this);
    stackButton.reset();
    recordButton.reset();
    stopButton.reset();
    playButton.reset();
}

juce::String SamplePlayerUI::getTooltip()
{
    return "Sampler \nthe basic building block of sets, this is a sample player capable of playing one-shots, loops and tracks";
}

void SamplePlayerUI::buttonClicked (juce::Button* b)
{
    // Other buttons are ignored, and without a player there is no preset to save.
    if (b != &saveButton || player == nullptr)
        return;

    // The screen owns the window, the window the panel.
    auto* window = new SettingsWindow ("Save Preset", new PresetSavePanel (player.get()), 1.25f);
    new Screen (window, {});
}

void SamplePlayerUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    recordButton->repaint();
    stackButton->repaint();
    // Lays the strip out again on each change message from the player, in addition to size
    // changes.
    resized();
}

void SamplePlayerUI::paint (juce::Graphics&)
{
    // The strip draws nothing of its own: the play-mode indicator carries its "mode" caption.
    refreshColors();
}

// Places everything from the strip's size. At 300 by 180, c is 144 and d is 134: the waveform is
// 100 high, the mode toggle sits at 225, 134 with 75 by 36, and the launch button fills 60 by 60
// in the lower left corner.
void SamplePlayerUI::resized()
{
    const auto W = getWidth(), H = getHeight();
    const auto c = (4 * H) / 5;
    const auto d = c - 10;

    // Below a width of 100 the waveform is hidden and the transport buttons remain.
    if (W >= 100)
    {
        waveform.setVisible (true);
        waveform.setBounds (0, 0, W, H / 2 + 10);
        modeToggle.setBounds ((3 * W) / 4, d, W / 4, H / 5);
    }
    else
    {
        waveform.setVisible (false);
    }

    launchButton.setVisible (true);
    // Comes before the small buttons, which are lined up from its right edge.
    launchButton.setBounds (0, (2 * H) / 3, H / 3, H / 3);
    playButton->setVisible (true);
    playButton->setBounds (launchButton.getRight(), d, 20, 20);
    stopButton->setVisible (true);
    stopButton->setBounds (playButton->getRight(), d, 20, 20);
    recordButton->setVisible (true);
    // The second row starts 20 below the first, exactly one button height: at 180 high, Play and
    // Stop sit at 134 and Record and Stack at 154.
    recordButton->setBounds (launchButton.getRight(), c + 10, 20, 20);
    stackButton->setVisible (true);
    stackButton->setBounds (recordButton->getRight(), c + 10, 20, 20);
}
