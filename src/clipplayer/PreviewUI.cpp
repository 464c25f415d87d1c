/*
 * Shows one clip player as a small panel: transport buttons and a level meter beside a painted
 * waveform that takes drops. Both components work on the same SamplePlayer. A click or a drop
 * calls the player, and the player's change message then brings the button states back in line and
 * repaints. The waveform's paint also decides which of its own two buttons are visible, so a
 * change of clip shows there at the next repaint. A file name ending in "_p" marks a preview,
 * which is offered for purchase and cannot be dragged out as a file.
 */
#include "PreviewUI.h"

#include "SamplePlayer.h"
#include "framework/MidiLearner.h"
#include "ui/style/StyleSheet.h"

namespace PreviewUIDetail
{
    StyleSheet* sheet()
    {
        // Null when the default look and feel is not a StyleSheet; callers test for that and leave
        // their buttons without images.
        return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }

    /** The clip's name without extension and without the "_p" of a store preview. */
    juce::String displayName (const juce::File& file)
    {
        // "kick_p.wav" gives "kick" and "kick.wav" gives "kick" too. The suffix test is
        // case-sensitive, so "kick_P.wav" keeps its ending.
        auto name = file.getFileNameWithoutExtension();
        return name.endsWith ("_p") ? name.dropLastCharacters (2) : name;
    }

    bool isPreview (const juce::File& file)
    {
        return file.getFileNameWithoutExtension().endsWith ("_p");
    }
}

//==============================================================================
PreviewWaveform::PreviewWaveform (SamplePlayer* p) : player (p)
{
    if (p != nullptr)
        meters = ViewFeed<AudioNode::Meters>::Attachment (p->outNode.getMeterFeed());

    setSize (120, 100);
    addMouseListener (this, true);

    auto* sheet = PreviewUIDetail::sheet();
    // Added hidden: paint() shows the button once it finds that the loaded clip is a preview.
    addChildComponent (purchaseButton);
    purchaseButton.addListener (this);
    if (sheet != nullptr)
        purchaseButton.setImages (&sheet->lockIcon, &sheet->priceIcon, nullptr, nullptr, &sheet->lockIcon);
    purchaseButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    purchaseButton.setColour (juce::TextButton::buttonColourId, findColour (StyleSheet::panelColourId));
    purchaseButton.setTooltip ("Purchase Audio");

    addAndMakeVisible (clearButton);
    clearButton.addListener (this);
    if (sheet != nullptr)
        clearButton.setImages (&sheet->closeIcon, nullptr, nullptr, nullptr, &sheet->closeIcon);
    clearButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    startTimer (33);
}

PreviewWaveform::~PreviewWaveform()
{
    stopTimer();
    removeMouseListener (this);
}

void PreviewWaveform::buttonClicked (juce::Button* b)
{
    if (b == &purchaseButton)
    {
        purchaseLoadedClip();
    }
    else if (b == &clearButton)
    {
        player->clear();
        repaint();
    }
}

// Looks the clip up by its bare file name, without the folder. A file that is not on disk is
// looked up under an empty name. The id is read with -1 as its default, so an entry without an id
// ends in the message window just as an unknown clip does.
void PreviewWaveform::purchaseLoadedClip()
{
    const auto file = player->getClip().getFile();
    const auto name = file.existsAsFile() ? file.getFileName() : juce::String();
    const auto info = client.getClipInfoForFilename (name, true, {});

    if (info.isValid() && (int) info.getProperty ("id", -1) != -1)
        client.purchaseAudioClip ((int) info.getProperty ("id", -1));
    else
        displayMessageWindow ("Clip Not Found");
}

void PreviewWaveform::paint (juce::Graphics& g)
{
    const auto W = getWidth(), H = getHeight();
    // Below this size nothing is drawn and the buttons keep the visibility they had; it also keeps
    // W well above zero for the divisions by W further down.
    if (H < 20 || W < 50)
        return;

    refreshColors();
    const auto fw = (float) W, fh = (float) H;
    const auto panel = findColour (StyleSheet::panelColourId);
    const auto accent = findColour (StyleSheet::accentColourId);
    const auto text = findColour (StyleSheet::textColourId);

    if (player->isDownloading())
    {
        purchaseButton.setVisible (false);
        g.fillAll (panel);
        // Clamped so that the bar stays inside its frame. At 120 x 100 the frame starts at x = 30
        // and is 60 wide; the bar starts at 32 and is 56 wide when p is 1, which leaves 2 pixels
        // on either side.
        const auto p = juce::jlimit (0.0f, 1.0f, player->getDownloadProgress());
        g.setColour (text.withRotatedHue (0.3f * p));
        g.drawRect (W / 4, H / 2 - 7, W / 2, 14, 1);
        g.fillRect (juce::Rectangle<float> ((float) (W / 4) + 2.0f, fh / 2.0f - 5.0f, p * (fw / 2.0f - 4.0f), 10.0f));
        return;
    }

    auto& clip = player->getClip();
    const auto N = clip.getLength();
    // The purchase button has to be hidden here when there is no clip, because the empty branch
    // further down does not touch it.
    if (N >= 1)
    {
        clearButton.setBounds (2, 2, 12, 12);
        clearButton.setVisible (true);
    }
    else
    {
        clearButton.setVisible (false);
        purchaseButton.setVisible (false);
    }

    g.fillAll (findColour (StyleSheet::backgroundColourId));

    if (N >= 1)
    {
        juce::Path path;
        path.startNewSubPath (0.0f, fh / 2.0f);
        juce::ColourGradient gradient (juce::Colours::grey, 0.0f, 0.0f, juce::Colours::grey, fw, 0.0f, false);

        for (int x = 0; x <= W; ++x)
        {
            // Computed in double, since x times N could overflow an int for a long clip.
            const auto r = clip.getCachedRMS ((int) ((double) x / (double) W * (double) N), 50, -1);
            // Decibels shifted up by 60, so -60 dB and below become 0 and full scale becomes 1
            // after the clamp. An RMS of 0.1 is -20 dB, hence level 40 and o = 0.67. Silence skips
            // the logarithm and gets -40, the same value the -100 dB floor yields.
            const auto level = r > 0.0f ? juce::jmax (20.0f * std::log10 (r), -100.0f) + 60.0f : -40.0f;
            const auto o = juce::jlimit (0.0f, 1.0f, level / 60.0f);
            // Loudness also sets the colour: brightness runs from 0.4 to 1, and the hue turns by
            // up to a tenth of the circle either way, with no turn at o = 0.5.
            gradient.addColour ((double) x / (double) W, accent.withBrightness (0.4f + 0.6f * o).withRotatedHue ((o - 0.5f) * 0.2f));
            // The outline is first drawn downwards, from mid-height for silence to the bottom edge
            // for full level.
            path.lineTo ((float) x, (o + 1.0f) * fh / 2.0f);
        }

        path.lineTo (fw, fh / 2.0f);
        // The copy is flipped to form the upper half, then the original is squashed to half height
        // around the middle as a smaller reflection. The last transform leaves 4 pixels at the
        // sides and moves all of it down. With fh = 100, a full peak at the top lands at 29, the
        // middle line at 75 and the reflected peak at 98. The copy must be taken before the
        // original is squashed.
        auto copy = path;
        copy.applyTransform (juce::AffineTransform::verticalFlip (fh));
        path.applyTransform (juce::AffineTransform::scale (1.0f, 0.5f).translated (0.0f, fh / 4.0f));
        path.addPath (copy);
        path.closeSubPath();
        path.applyTransform (juce::AffineTransform::scale ((fw - 8.0f) / fw, (fh - 8.0f) / fh).translated (4.0f, fh / 4.0f + 4.0f));
        g.setGradientFill (gradient);
        g.fillPath (path);

        // The playhead rests at the left edge unless the player is playing, and stops at the right
        // edge if the position runs past the clip's end.
        const auto m = player->isPlaying() ? juce::jmin (1.0, player->getPosition() / (double) N) : 0.0;
        const auto out = player->outNode.getOutputLevel (0);
        const auto L = out > 0.0f ? juce::jmax (20.0f * std::log10 (out), -100.0f) : -100.0f;
        // The level turns the hue of the line's upper end: none at 0 dB, half the circle at -50
        // dB. At the -100 dB floor the turn is complete, so silence shows the accent hue again.
        g.setGradientFill (juce::ColourGradient (accent.withBrightness (0.2f).withRotatedHue (L / -100.0f), 0.0f, 0.0f, accent, 0.0f, fh, false));
        g.drawVerticalLine ((int) (m * (double) W), 2.0f, fh - 2.0f);

        const auto file = clip.getFile();
        g.setColour (text);
        g.setFont (juce::Font (10.0f, juce::Font::italic));
        g.drawText (player->isLoaded() ? PreviewUIDetail::displayName (file) : juce::String ("drop audio here"),
                    W / 4, 0, W / 2, H / 3, juce::Justification::centred, true);

        if (PreviewUIDetail::isPreview (file))
        {
            g.fillAll (juce::Colour (0xffdaa520).withAlpha (0.2f));
            // A square of half the height but at least 20 pixels, 5 pixels in from the top right
            // corner. At 120 x 100 it is 50 wide and starts at x = 65.
            const auto s = juce::jmax (H / 2, 20);
            purchaseButton.setBounds (W - s - 5, 5, s, s);
            purchaseButton.setVisible (true);
        }
        else
        {
            purchaseButton.setVisible (false);
        }
    }
    else
    {
        g.setColour (findColour (StyleSheet::raisedPanelColourId));
        g.setFont (juce::Font (10.0f, juce::Font::italic));
        g.drawText ("drop audio here", getLocalBounds(), juce::Justification::centred, true);
    }

    // Drawn last, so that the fills above cannot cover the border.
    g.setColour (dragOver ? panel.interpolatedWith (accent, 0.5f) : panel);
    g.drawRect (getLocalBounds(), 1);
}

bool PreviewWaveform::isInterestedInDragSource (const SourceDetails& details)
{
    const auto text = details.description.toString();
    // Both tests look at the text alone; a path need not exist to be accepted as a drag.
    return (text.isNotEmpty() && juce::File::isAbsolutePath (text)) || juce::URL::isProbablyAWebsiteURL (text);
}

void PreviewWaveform::itemDragEnter (const SourceDetails&)
{
    setDragOver (true);
}

void PreviewWaveform::itemDragExit (const SourceDetails&)
{
    setDragOver (false);
}

void PreviewWaveform::itemDropped (const SourceDetails& details)
{
    const auto text = details.description.toString();
    if (text.isNotEmpty() && juce::File::isAbsolutePath (text))
        player->loadAudio (juce::File (text));
    // The highlight is cleared here because JUCE may not call itemDragExit after a drop.
    setDragOver (false);
}

//==============================================================================
SamplerPreview::SamplerPreview (SamplePlayer* p) : player (p)
{
    auto* sheet = PreviewUIDetail::sheet();

    addAndMakeVisible (playButton);
    playButton.setButtonText ("Play");
    playButton.addListener (this);
    addAndMakeVisible (stopButton);
    stopButton.addListener (this);
    addAndMakeVisible (loopButton);
    loopButton.addListener (this);
    // The button flips itself before its click arrives, so buttonClicked() reads the new state
    // from it.
    loopButton.setClickingTogglesState (true);

    if (sheet != nullptr)
    {
        playButton.setImages (&sheet->playIcon, nullptr, nullptr, nullptr, &sheet->playOnIcon);
        stopButton.setImages (&sheet->stopIcon, nullptr, nullptr, nullptr, &sheet->stopOnIcon);
        loopButton.setImages (&sheet->loopIcon, nullptr, nullptr, nullptr, &sheet->loopOnIcon);
    }
    for (auto* b : { &playButton, &stopButton, &loopButton })
        b->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    meter = std::make_unique<AudioLevelIndicator> (&p->outNode, "none");
    if (auto* fader = meter->getGainSlider())
        fader->hideLabels();   // a 20-pixel meter has no room for one
    addAndMakeVisible (*meter);

    waveform = std::make_unique<PreviewWaveform> (p);
    addAndMakeVisible (*waveform);
    // Behind the buttons, which resized() also brings to the front again.
    waveform->toBack();
    waveform->setBounds (10, 10, getWidth() - 20, getHeight() - 20);

    p->addChangeListener (this);
    // With true the events of nested children arrive here as well, so a drag that begins on the
    // waveform reaches mouseDrag().
    addMouseListener (this, true);
}

SamplerPreview::~SamplerPreview()
{
    // The player must still exist at this point: the listener is removed through it, and the meter
    // was built on its outNode.
    removeMouseListener (this);
    player->removeChangeListener (this);
    meter.reset();
    waveform.reset();
}

void SamplerPreview::buttonClicked (juce::Button* b)
{
    if (b == &playButton)
    {
        // A short clip outside loop mode starts afresh with each press. A loop or a track that is
        // already playing is switched on or off instead. isPlaying() does not look at that switch,
        // so the press after switching off comes back to toggleOnOff() and turns the sound on
        // again.
        const auto looping = player->getPlayMode() == SamplePlayer::Loop;
        if (! player->isPlaying() || (! looping && ! player->isTrack()))
            player->play (-1, 1.0f, false);
        else
            player->toggleOnOff();
    }
    else if (b == &stopButton)
    {
        player->stop();
    }
    else if (b == &loopButton)
    {
        player->setLooping (loopButton.getToggleState());
    }
}

void SamplerPreview::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // No notification: otherwise showing the player's state would count as a click and call back
    // into the player.
    playButton.setToggleState (player->isPlaying(), juce::dontSendNotification);
    loopButton.setToggleState (player->getPlayMode() == SamplePlayer::Loop, juce::dontSendNotification);
    waveform->repaint();
    repaint();
}

void SamplerPreview::paint (juce::Graphics& g)
{
    refreshColors();
    g.setColour (findColour (StyleSheet::panelColourId));
    g.drawRect (getLocalBounds(), 1);
}

void SamplerPreview::resized()
{
    const auto W = getWidth(), H = getHeight();
    // At 200 x 40, s is 20: play and stop sit side by side, loop fills the 40 pixels beneath them,
    // the meter covers 40 to 60 and the waveform starts at 61 with a width of 130. The order
    // matters, since each part is placed by the right edge of the one before.
    const auto s = H / 2;
    playButton.setBounds (0, 0, s, s);
    stopButton.setBounds (s, 0, s, s);
    loopButton.setBounds (0, s, 2 * s, s);
    meter->setBounds (loopButton.getRight(), 0, 20, H);
    waveform->setBounds (meter->getRight() + 1, 1, W - meter->getRight() - 10, H - 2);
    for (auto* b : { &playButton, &stopButton, &loopButton })
        b->toFront (false);
}

void SamplerPreview::mouseDrag (const juce::MouseEvent& e)
{
    // Twelve pixels of travel separate a drag from a slightly shaky click.
    if (e.getDistanceFromDragStart() < 12 || ! player->isLoaded())
        return;
    // Events from the buttons and the meter come in through the nested listener too; dragging on
    // those must not start a file drag.
    if (e.eventComponent != this && e.eventComponent != waveform.get())
        return;

    const auto file = player->getClip().getFile();
    if (PreviewUIDetail::isPreview (file))
        return;

    // The false argument lets the drop target copy the file but not move it away from the player.
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.existsAsFile() ? file.getFullPathName() : juce::String() },
                                                              false, nullptr, nullptr);
}

void SamplerPreview::itemDropped (const SourceDetails& details)
{
    const auto text = details.description.toString();
    if (text.isNotEmpty() && juce::File::isAbsolutePath (text))
        player->loadAudio (juce::File (text));
}

void SamplerPreview::fileDragEnter (const juce::StringArray&, int, int)
{
    // The whole panel takes files, but the highlight is the waveform's border.
    waveform->setDragOver (true);
}

void SamplerPreview::fileDragExit (const juce::StringArray&)
{
    waveform->setDragOver (false);
}

void SamplerPreview::filesDropped (const juce::StringArray& files, int, int)
{
    // Further files of the same drop are ignored.
    if (! files.isEmpty())
        player->loadAudio (juce::File (files[0]));
    loopButton.setToggleState (player->getPlayMode() == SamplePlayer::Loop, juce::dontSendNotification);
    waveform->setDragOver (false);
}
