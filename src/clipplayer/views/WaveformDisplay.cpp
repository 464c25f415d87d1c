/*
 * Draws a clip's levels as a mirrored outline with movable cue markers, and turns mouse drags into
 * scrubbing and drops into loads. The view shows a window of the clip, kept as a start and a
 * length in fractions from 0 to 1; for tracks it comes from the navigator strip, whose change
 * message leads through refreshUI and resized to RebuildPath. That method turns cached levels into
 * a path and a gradient, which paintClip keeps as a picture, so that a frame adds just the moving
 * parts. The player is held weakly and tested for null before use.
 */
#include "WaveformDisplay.h"

#include "ClipLoadButton.h"
#include "NavigatorWindow.h"
#include "clipplayer/SamplePlayer.h"
#include "framework/AudioFileOpener.h"
#include "ui/style/MonitorArea.h"
#include "ui/style/ScreenSheen.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/WindowShowing.h"

namespace WaveformDisplayDetail
{
    // Null when the default look-and-feel is of another class, so callers must be ready to go
    // without icons.
    StyleSheet* sheet()
    {
        return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }

    /** Level to the fraction of a half: −48 dB on the centre line, +3 dB at the edge. */
    float levelToHalf (float r) noexcept
    {
        // Zero has no logarithm, so it goes straight to the -100 dB floor. A level of 0.5 is about
        // -6 dB and gives (-6 + 48) / 51, or 0.82 of the half.
        const auto db = r > 0.0f ? juce::jmax (20.0f * std::log10 (r), -100.0f) : -100.0f;
        return juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 51.0f);
    }

    bool isWebAddress (const juce::String& text)
    {
        return juce::URL::isProbablyAWebsiteURL (text);
    }

    bool isAbsolutePath (const juce::String& text)
    {
        return text.isNotEmpty() && juce::File::isAbsolutePath (text);
    }
}

//==============================================================================
juce::String SamplePlayer::getLoadedFilePath() const
{
    // The clip may name a file that is not on disk; the empty string then tells mouseDrag that
    // there is nothing to drag out.
    const auto f = clip->getFile();
    return f.existsAsFile() ? f.getFullPathName() : juce::String();
}

//==============================================================================
WaveNavigator::WaveNavigator (SamplePlayer* p) : player (p)
{
    AudioFileOpener::registerFormats (formats);
    thumbnail.addChangeListener (this);
    if (clipHasAudio())
        setFile (static_cast<SamplePlayer*> (player.get())->getClip().getFile());
    // Replaces the 25 ms interval that setFile may just have started; 33 ms then holds until
    // another file is shown.
    startTimer (33);
}

WaveNavigator::~WaveNavigator()
{
    thumbnail.removeChangeListener (this);
}

bool WaveNavigator::clipHasAudio() const
{
    auto* p = static_cast<SamplePlayer*> (player.get());
    return p != nullptr && p->getClip().hasAudio();
}

void WaveNavigator::setFile (const juce::File& file)
{
    // The thumbnail sends change messages while it reads, and they lead back here; without the
    // test for the same file, the reading would start over with each message.
    if (! file.existsAsFile() || file == shownFile)
        return;

    // Stored before the file is opened, so a refused file is not tried again at the next change
    // message.
    shownFile = file;

    // Read as the clip was, through the opener's checks: a reader JUCE's formats made of the
    // file itself would believe a damaged header the clip refused (a FLAC file whose frames
    // hold fewer channels than its header says would be read through pointers never set).
    if (AudioFileOpener::Opened opened; AudioFileOpener::open (file, opened).wasOk())
        thumbnail.setReader (opened.reader.release(), file.hashCode64());
    else
        thumbnail.clear();

    // The thumbnail now owns the released reader. After a refusal it is empty, its length is 0 and
    // paint draws no outline.
    thumbStart = 0.0;
    thumbEnd = thumbnail.getTotalLength();
    startTimer (25);
}

void WaveNavigator::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (clipHasAudio())
        setFile (static_cast<SamplePlayer*> (player.get())->getClip().getFile());
    thumbEnd = thumbnail.getTotalLength();
    repaint();
}

void WaveNavigator::timerCallback()
{
    repaint();
}

void WaveNavigator::paint (juce::Graphics& g)
{
    refreshColors();
    const auto h = (float) getHeight();
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    // The player's own clip is the navigator's clip: its file's outline and the window.
    if (clipHasAudio() && thumbnail.getTotalLength() > 0.0)
    {
        const auto c = findColour (StyleSheet::raisedPanelColourId).withSaturation (0.33f).withBrightness (0.66f);
        auto fill = juce::ColourGradient::vertical (c, 0.0f, c, h);
        fill.addColour (0.5, c.withMultipliedBrightness (0.5f));
        g.setGradientFill (fill);
        thumbnail.drawChannel (g, getLocalBounds().reduced (2), thumbStart, thumbEnd > 0.0 ? thumbEnd : thumbnail.getTotalLength(), 0, 0.96f);
    }

    if (player != nullptr)
        paintNavigatorWindow (g, *this, windowStart, windowWidth);
}

void WaveNavigator::mouseDown (const juce::MouseEvent&)
{
    // The drag distance counts from the press, so the width has to be worked out from its value at
    // the press, not from the last drag step.
    widthAtPress = windowWidth;
}

void WaveNavigator::mouseDrag (const juce::MouseEvent& e)
{
    const auto w = juce::jmax (1, getWidth());
    // Dragging down narrows the window and dragging up widens it: from a width of 1.0, 75 pixels
    // down give 0.5. The width comes first because the start below depends on it.
    windowWidth = juce::jlimit (0.05, 1.0, widthAtPress - (double) e.getDistanceFromDragStartY() / 150.0);
    // Centres the window on the mouse but keeps its end inside the clip. With a width of 0.5, a
    // mouse at 0.95 asks for a start of 0.7 and gets 0.5.
    windowStart = juce::jmin (1.0 - windowWidth, juce::jlimit (0.0, 1.0, (double) e.x / (double) w - windowWidth / 2.0));
    sendChangeMessage();
}

void WaveNavigator::filesDropped (const juce::StringArray& files, int, int)
{
    if (auto* p = static_cast<SamplePlayer*> (player.get()); p != nullptr && ! files.isEmpty())
        p->getClip().loadFileToClip (juce::File (files[0]), false);
}

//==============================================================================
PositionIndicator::PositionIndicator (SamplePlayer* p, int i) : index (i), player (p)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setWantsKeyboardFocus (true);
    // The marker listens to its own keys, so the destructor has to take it off its own list again.
    addKeyListener (this);
}

PositionIndicator::~PositionIndicator()
{
    removeKeyListener (this);
}

void PositionIndicator::setSamplePlayer (SamplePlayer* p)
{
    player = p;
}

SamplePlayer* PositionIndicator::getPlayer() const
{
    return static_cast<SamplePlayer*> (player.get());
}

// Places the marker for a view that starts at s and is l long, both as fractions of the clip, or
// hides it when its cue lies outside.
void PositionIndicator::checkLocation (float s, float l)
{
    auto* p = getPlayer();
    if (p == nullptr || index >= SamplePlayer::numCues)
        return;

    const auto v = p->getCuePoint (index);
    // A cue of -1 is unset. Testing the length here also keeps the division below from meeting
    // zero.
    if (v == -1.0f || p->isRecording() || v < s || v > s + l || l <= 0.0f)
    {
        setVisible (false);
        return;
    }

    const auto* owner = getParentComponent();
    const auto pw = owner != nullptr ? owner->getWidth() : 0;
    const auto ph = owner != nullptr ? owner->getHeight() : 0;
    // The 4 pixel inset matches the one RebuildPath gives the outline, and 10 is half the marker's
    // width. In a parent 208 wide, a cue at 0.5 of the full view gives a left edge of 94 and so a
    // centre of 104.
    setBounds ((int) (4.0f + (v - s) / l * (float) (pw - 8) - 10.0f), 1, 20, ph - 2);
    setVisible (true);
    repaint();
}

void PositionIndicator::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}

void PositionIndicator::mouseDrag (const juce::MouseEvent& e)
{
    auto* p = getPlayer();
    auto* viewer = dynamic_cast<WaveformViewer*> (getParentComponent());
    if (p == nullptr || viewer == nullptr)
        return;

    // Screen coordinates are used because the marker moves under the mouse, which would shift
    // positions measured from the marker itself.
    const auto area = viewer->getScreenBounds();
    const auto f = juce::jlimit (0.0f, 1.0f, (float) (e.getScreenX() - area.getX()) / (float) juce::jmax (1, area.getWidth()));
    // The fraction across the view is mapped into the visible window: half way across a window
    // from 0.2 to 0.6 sets the cue to 0.4.
    p->setCuePoint (index, viewer->getViewStart() + viewer->getViewLength() * f);
    checkLocation (viewer->getViewStart(), viewer->getViewLength());
}

bool PositionIndicator::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Setting -1 unsets the cue; checkLocation hides the marker the next time it runs.
    if (auto* p = getPlayer(); p != nullptr && (key == juce::KeyPress::deleteKey || key == juce::KeyPress::backspaceKey))
        p->setCuePoint (index, -1.0f);
    // Reports the key as unused even after a delete, so it goes on to other key handlers.
    return false;
}

void PositionIndicator::paint (juce::Graphics& g)
{
    auto c = findColour (StyleSheet::accentColourId).withRotatedHue (0.03f * (float) index).withBrightness (0.6f);
    if (selected)
    {
        c = c.withBrightness (1.0f);
        c = c.withLightness (juce::jmin (1.0f, c.getLightness() * 1.3f));
    }
    else if (isMouseOver())
    {
        c = c.withMultipliedBrightness (1.2f);
    }

    g.setColour (c);
    const auto w = (float) getWidth();
    // Below 31 pixels there is no room for the number, so the line takes the full height.
    if (getHeight() < 31)
    {
        g.drawLine (w / 2.0f, 0.0f, w / 2.0f, (float) getHeight());
        return;
    }

    g.setFont (juce::Font (12.0f));
    g.drawText (juce::String (index + 1), 0, 0, getWidth(), 15, juce::Justification::centred, true);
    g.drawLine (w / 2.0f, 15.0f, w / 2.0f, (float) getHeight());
}

//==============================================================================
WaveformViewer::WaveformViewer (SamplePlayer* p) : SampleDropTarget (static_cast<juce::Component&> (*this))
{
    setName ("WaveformViewer");
    // Runs before the markers exist, so its loop over them does nothing; they get the player from
    // their constructor below.
    setSamplePlayer (p);

    addChildComponent (refreshButton);
    refreshButton.setColour (StyleSheet::raisedPanelColourId, juce::Colours::red);
    refreshButton.addListener (this);

    auto* sheet = WaveformDisplayDetail::sheet();

    addAndMakeVisible (loadButton);
    loadButton.addListener (this);
    ClipLoadButton::style (loadButton, sheet != nullptr ? &sheet->folderIcon : nullptr,
                           sheet != nullptr ? &sheet->closeIcon : nullptr, findColour (StyleSheet::backgroundColourId));
    loadButton.setColour (StyleSheet::textColourId, juce::Colours::red);

    addChildComponent (purchaseButton);
    purchaseButton.addListener (this);
    if (sheet != nullptr)
        purchaseButton.setImages (&sheet->lockIcon, &sheet->priceIcon, nullptr, nullptr, &sheet->lockIcon);
    purchaseButton.setConnectedEdges (3);
    purchaseButton.setColour (juce::TextButton::buttonColourId, findColour (StyleSheet::panelColourId));
    purchaseButton.setTooltip ("Purchase Audio");

    for (int i = 0; i < SamplePlayer::numCues; ++i)
    {
        auto* marker = markers.add (new PositionIndicator (p, i));
        addAndMakeVisible (marker);
        marker->checkLocation (viewStart, viewLength);
        // Selecting one marker deselects the others. setCueClick replaces this handler, and the
        // selecting goes with it.
        marker->onClick = [this, i]
        {
            for (auto* m : markers)
                m->selected = m->index == i;
        };
    }

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    // The short interval is for steering a scrub; timerCallback does its slower work on one tick
    // in ten.
    startTimer (10);
    setOpaque (true);
    markers[0]->selected = true;
    refreshUI();
}

WaveformViewer::~WaveformViewer()
{
    stopTimer();
    if (navigator != nullptr)
        navigator->removeChangeListener (this);
    if (auto* p = getSamplePlayer())
        p->removeChangeListener (this);
}

SamplePlayer* WaveformViewer::getSamplePlayer() const
{
    return static_cast<SamplePlayer*> (player.get());
}

void WaveformViewer::setSamplePlayer (SamplePlayer* p)
{
    // Null leaves the present player in place, and the same player again costs nothing.
    if (p == nullptr || p == getSamplePlayer())
        return;

    for (auto* m : markers)
        m->setSamplePlayer (p);

    if (navigator != nullptr)
    {
        navigator->removeChangeListener (this);
        removeChildComponent (navigator.get());
    }
    // Must come before the new player is stored, as getSamplePlayer reads the member that is about
    // to change.
    if (auto* old = getSamplePlayer())
        old->removeChangeListener (this);

    player = p;
    meters = ViewFeed<AudioNode::Meters>::Attachment (p->outNode.getMeterFeed());
    p->addChangeListener (this);
    loadButton.setToggleState (p->isLoaded(), juce::dontSendNotification);

    // A navigator stays with one player for life, so a new player needs a new one. It is added
    // hidden, and refreshUI shows it if the player is a track.
    navigator = std::make_unique<WaveNavigator> (p);
    addChildComponent (navigator.get());
    navigator->addChangeListener (this);

    wavePath.clear();
    refreshUI();
}

int WaveformViewer::clipLength() const
{
    auto* p = getSamplePlayer();
    return p != nullptr ? p->getClip().getLength() : 0;
}

bool WaveformViewer::clipHasAudio() const
{
    auto* p = getSamplePlayer();
    // A clip still loading counts as having no audio, so paint shows the loading text and the
    // mouse cannot start a scrub.
    return p != nullptr && ! p->getClip().isLoading() && clipLength() > 0;
}

void WaveformViewer::refreshUI()
{
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return;

    // Tracks can be zoomed through the navigator; other clips are shown whole, from 0 with a
    // length of 1.
    const auto track = p->isTrack();
    if (navigator != nullptr)
        navigator->setVisible (track);

    if (track && navigator != nullptr)
    {
        viewStart = (float) navigator->getWindowStart();
        viewLength = (float) navigator->getWindowWidth();
    }
    else
    {
        viewStart = 0.0f;
        viewLength = 1.0f;
    }

    // Hides them all first; resized then calls checkLocation, which shows those whose cue lies in
    // the window.
    for (auto* m : markers)
        m->setVisible (false);

    loadButton.setToggleState (p->isLoaded(), juce::dontSendNotification);
    // Needs the window set above: it places the markers and rebuilds the outline from it.
    resized();
    repaint();
}

double WaveformViewer::positionAt (float x) const
{
    // With a clip length of 480000 and a window from 0.25 to 0.75, the middle of the view gives
    // 0.25 + 0.5 * 0.5 = 0.5, so 240000.
    const auto f = (double) x / (double) juce::jmax (1, getWidth());
    return (double) clipLength() * ((double) viewStart + f * (double) viewLength);
}

void WaveformViewer::RebuildPath()
{
    // A view this small returns before anything is cleared, so an outline built earlier stays.
    const auto W = getWidth(), H = getHeight();
    if (W < 20 || H < 10)
        return;

    // The picture is drawn from the path, so both are dropped together; paintClip draws a new
    // picture when it finds none.
    wavePath.clear();
    outlineLayer = {};
    auto* p = getSamplePlayer();
    // Leaving the path empty while hidden is enough: paint and the timer both rebuild an empty
    // path once the view shows.
    if (! isShowing() || p == nullptr)
        return;

    const auto half = H / 2;
    wavePath.startNewSubPath ((float) W, (float) half);

    const auto N = (double) clipLength();
    const auto span = N * (double) viewLength;
    // With so little in view the path keeps just its starting point, which JUCE counts as empty,
    // so the timer tries again later.
    if (span < 100.0)
        return;

    baseColour = findColour (StyleSheet::panelColourId);
    waveGradient = juce::ColourGradient (baseColour, (float) W, (float) half, baseColour, 0.0f, (float) half, false);
    // The stretch of clip under one pixel: 480000 positions across 800 pixels give 600, the length
    // asked of getCachedRMS at each point.
    const auto s = (int) (span / (double) W);
    const auto recording = p->isRecording() || p->isStacking();
    auto& clip = p->getClip();

    // The outline is one closed loop. This pass goes from right to left along the upper half in
    // steps of 3 pixels, and also collects the gradient's colours.
    for (int t = W - 1; t > 1; t -= 3)
    {
        const auto at = (int) (((double) viewStart + (double) t / (double) W * (double) viewLength) * N);
        const auto r = clip.getCachedRMS (at, s, 0);
        // Louder parts get brighter and more saturated, and the opacity falls from 1 in the middle
        // to about 0 at the sides. At 200 of 800 pixels it is 1 - 2 * 200 / 800 = 0.5.
        auto c = baseColour.withSaturation (0.3f + 0.2f * r)
                           .withMultipliedBrightness (0.05f + 0.8f * r)
                           .withRotatedHue (0.1f * (1.0f - r))
                           .withMultipliedAlpha (1.0f - 2.0f * (float) (int) std::abs ((float) t - (float) W / 2.0f) / (float) W);
        if (recording)
            c = c.interpolatedWith (juce::Colours::red, 0.5f);
        // The gradient starts at the right edge, so positions are turned round: pixel 200 of 800
        // lies at 0.75.
        waveGradient.addColour (1.0 - (double) t / (double) W, c);
        wavePath.lineTo ((float) t, (float) half - WaveformDisplayDetail::levelToHalf (r) * (float) half);
    }

    // The way back from left to right forms the lower half from index 1, pixel by pixel, and meets
    // the start when the path is closed.
    for (int u = 2; u <= W - 1; ++u)
    {
        const auto at = (int) (((double) viewStart + (double) u / (double) W * (double) viewLength) * N);
        const auto r = clip.getCachedRMS (at, s, 1);
        wavePath.lineTo ((float) u, (float) half + WaveformDisplayDetail::levelToHalf (r) * (float) half);
    }

    wavePath.closeSubPath();

    if (navigator != nullptr)
    {
        // The navigator's height must be up to date here, which is why resized places it before
        // rebuilding. For a height of 200 and a navigator of 50, the centre line moves from 100 to
        // 75.5, about the middle of the 150 pixels above the strip.
        const auto h = navigator->getHeight();
        if (navigator->isVisible())
            wavePath.applyTransform (juce::AffineTransform::scale ((float) (W - 8) / (float) W, (float) (H - 8 - h / 2) / (float) H)
                                         .translated (4.0f, (float) (4 - h / 4)));
        else
            wavePath.applyTransform (juce::AffineTransform::scale ((float) (W - 8) / (float) W, (float) (H - 8) / (float) H)
                                         .translated (4.0f, 4.0f));
    }
}

float WaveformViewer::getPlayPos_X() const
{
    auto* p = getSamplePlayer();
    if (p == nullptr || ! (p->isPlaying() || p->isRecording()))
        return -1.0f;

    const auto N = (double) clipLength();
    const auto pos = p->isRecording() ? p->getRecordPosition() : p->getPosition();
    const auto a = (double) viewStart * N, b = a + (double) viewLength * N;
    // The range test also covers an empty clip: both ends are then 0, no position lies between
    // them and the division is not reached. Callers take -1 as no line to draw.
    return a < pos && pos < b ? (float) ((pos - a) / (b - a) * (double) getWidth()) : -1.0f;
}

void WaveformViewer::setCueClick (std::function<void (int)> action)
{
    for (auto* m : markers)
    {
        const auto i = m->index;
        // The handler is set even for an empty action, and a click then does nothing.
        m->onClick = [action, i] { if (action != nullptr) action (i); };
    }
}

bool WaveformViewer::hasNewFrame()
{
    // Only a moving play line, a recording or a changing level need a new frame.
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return false;
    // Rounded to whole pixels, so a play line that moved by less than one asks for no frame.
    digest.add ((int) getPlayPos_X());
    digest.add (p->isPlaying());
    digest.add (p->isRecording() || p->isStacking());
    digest.add (p->isDownloading() ? (int) (100.0f * p->getDownloadProgress()) : -1);
    digest.add (p->isLoadingOrSaving());
    digest.add (p->getClip().getLoadError());
    // Levels count in steps of 0.02: 0.50 and 0.51 both give 25 and look the same, while 0.52
    // gives 26.
    digest.add ((int) (50.0f * p->outNode.getOutputLevel (0)));
    digest.add (wavePath.getBounds().getWidth());
    return digest.changed();
}

void WaveformViewer::paint (juce::Graphics& g)
{
    const auto W = getWidth(), H = getHeight();
    auto* p = getSamplePlayer();
    if (W < 70 || H < 10 || p == nullptr)
        return;

    refreshColors();
    if (isShowing() && wavePath.isEmpty())
        RebuildPath();

    // A low view becomes a plain position slider. It no longer fills its background, so it must
    // stop being opaque for the parent to show through.
    if (H <= 30)
    {
        for (auto* child : getChildren())
            child->setVisible (false);
        setOpaque (false);
        g.setColour (juce::Colours::grey);
        g.fillRoundedRectangle (5.0f, (float) H / 2.0f - 2.0f, (float) W - 10.0f, 4.0f, 2.0f);
        const auto f = 0.75f * (float) H;
        const auto N = (double) clipLength();
        // The knob rests at the left unless a clip plays. The length test guards the division, and
        // the knob travels the width less its own size.
        const auto d = p->isPlaying() && N > 0.0 ? juce::jlimit (0.0f, 1.0f, (float) juce::jmin (p->getPosition() / N, 1.0)) : 0.0f;
        g.setColour (juce::Colours::white);
        g.fillEllipse (d * ((float) W - f), (float) H / 2.0f - f / 2.0f, f, f);
        return;
    }

    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    if (clipHasAudio())
    {
        paintClip (g, *p);
        return;
    }

    g.setColour (findColour (StyleSheet::textColourId));
    if (p->isDownloading())
    {
        juce::Path pie;
        pie.addPieSegment ((float) W / 2.0f - 20.0f, (float) H / 2.0f - 20.0f, 40.0f, 40.0f, 0.0f,
                           juce::MathConstants<float>::twoPi * juce::jlimit (0.0f, 1.0f, p->getDownloadProgress()), 0.0f);
        g.fillPath (pie);
    }
    else
    {
        g.setColour (findColour (StyleSheet::textColourId).withAlpha (0.5f));
        g.setFont (juce::Font (11.0f, juce::Font::italic));
        g.drawFittedText (getEmptyText(), 5, H / 2, W - 10, H / 2, juce::Justification::centred, 3);
    }

    for (auto* m : markers)
        m->setVisible (false);
    paintEdges (g);
}

juce::String WaveformViewer::getEmptyText() const
{
    // The order matters: a load in progress hides an earlier refusal, and a refusal takes the
    // place of the invitation to drop.
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return {};

    if (p->isLoadingOrSaving())
        return "... loading ...";

    if (const auto refused = p->getClip().getLoadError(); refused.isNotEmpty())
        return refused;

    return "drop audio here";
}

void WaveformViewer::paintClip (juce::Graphics& g, SamplePlayer& p)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto xp = getPlayPos_X();

    // The outline changes only when the path is rebuilt: it is drawn into a picture then,
    // and a frame lays the picture down and draws what moves over it.
    if (! outlineLayer.isValid() || outlineLayer.getWidth() != getWidth() || outlineLayer.getHeight() != getHeight())
    {
        // Starts out transparent, as it is laid over the background and the play line.
        outlineLayer = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics lg (outlineLayer);
        lg.setGradientFill (waveGradient);
        lg.fillPath (wavePath);
        lg.drawLine (4.0f, H / 2.0f, W - 8.0f, H / 2.0f);

        const auto c1 = baseColour.withBrightness (0.7f).withSaturation (0.4f);
        lg.setGradientFill (juce::ColourGradient (c1, W / 2.0f, H / 2.0f,
                                                  c1.withRotatedHue (0.1f).withMultipliedBrightness (0.4f), W / 4.0f, H, true));
        lg.strokePath (wavePath, juce::PathStrokeType (1.2f));
    }

    // Drawn before the picture, so the outline lies over the line; the glow comes later and lies
    // over both.
    if (xp >= 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.66f));
        g.drawVerticalLine ((int) xp, 0.0f, H);
    }

    g.drawImageAt (outlineLayer, 0, 0);

    if (p.isLoaded())
    {
        // A title equal to the player's own name says nothing about the clip, so the file name is
        // used, as it is for an empty title.
        auto title = p.getTrackTitle();
        if (title.isEmpty() || title == p.getName())
            title = p.getClip().getFile().getFileNameWithoutExtension();
        // Drops the ending from what is shown: "kick_p" appears as "kick".
        if (title.endsWith ("_p"))
            title = title.dropLastCharacters (2);
        g.setColour (findColour (StyleSheet::textColourId).withAlpha (0.5f));
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.drawText (title, 5, getHeight() - 20, (2 * getWidth()) / 3, 20, juce::Justification::centredLeft, true);
    }

    if (xp >= 0.0f)
        paintGlow (g, p, xp);

    sheen.paintCached (g, *this, findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f),
                       { getWidth(), getHeight() });
}

void WaveformViewer::paintGlow (juce::Graphics& g, SamplePlayer& p, float xp)
{
    const auto H = (float) getHeight();
    // Twelve semitones double the rate. It sets the glow's width in pixels: speed 1 gives 10, and
    // an octave up gives 20.
    const auto rate = (float) (p.paramValue (SamplePlayer::freqParam)
                               * std::pow (2.0f, p.paramValue (SamplePlayer::pitchSemisParam) / 12.0f));
    const auto o = 10.0f * rate;
    const auto level = 0.5f * (p.outNode.getOutputLevel (0) + p.outNode.getOutputLevel (1));
    // Even silence keeps 0.4 of the brightness, so the glow stays visible; a level of 0.5 gives
    // 0.7, and 1 or more gives the full colour.
    const auto k = 0.4f + 0.6f * juce::jmin (level, 1.0f);
    const auto recording = p.isRecording() || p.isStacking();

    auto c3 = juce::Colour (0xff9acd32).withRotatedHue (o / 200.0f).withMultipliedBrightness (k).withAlpha (0.4f);
    if (recording)
        c3 = juce::Colours::red;

    // Loops, tracks and recordings glow at full strength; other modes follow the envelope, so the
    // glow shifts in hue and fades out with the sound.
    const auto e = (p.getPlayMode() == SamplePlayer::Loop || p.isTrack() || recording) ? 1.0f
                                                                                        : juce::jlimit (0.0f, 1.0f, p.envelope.getCurrentEnvelopValue());
    const auto c4 = c3.withRotatedHue (0.3f * (1.0f - e)).withMultipliedAlpha (e);

    juce::ColourGradient glow (juce::Colours::transparentBlack, xp - o, 0.0f, c4, xp, 0.0f, false);
    glow.addColour (1.0, juce::Colours::transparentBlack);
    g.setGradientFill (glow);
    // The glow trails behind the movement. A negative rate makes the offset negative, and the
    // strip then lies to the right of the line with a positive width.
    if (o > 0.0f)
        g.fillRect (juce::Rectangle<float> (xp - 2.0f * o, 0.0f, 2.0f * o, H));
    else
        g.fillRect (juce::Rectangle<float> (xp, 0.0f, -2.0f * o, H));

    // At rates below 0.2 the glow is too narrow to see, so a solid line marks the position;
    // negative rates get it as well.
    if (o < 2.0f)
    {
        g.setColour (c4);
        g.drawLine (xp, 0.0f, xp, H, 2.0f);
    }

    juce::ColourGradient lit (juce::Colours::transparentBlack, xp - 4.0f * o, 0.0f, juce::Colours::transparentBlack, xp, 0.0f, false);
    // The light peaks just before the line and drops to nothing at it, so the outline brightens
    // behind the position and not ahead of it. At rate 1 this reaches back 40 pixels.
    lit.addColour (0.99, recording ? juce::Colour (0xffff4500).withAlpha (e) : juce::Colour (0xffffebcd).withAlpha (0.66f));
    g.setGradientFill (lit);
    g.fillPath (wavePath);
}

void WaveformViewer::paintEdges (juce::Graphics& g)
{
    // The flag stays up until an item is dropped or the mouse leaves.
    if (! dragOver)
        return;

    g.setColour (juce::Colour (0xffadff2f));
    g.drawRect (getLocalBounds(), 2);
    setMouseCursor (juce::MouseCursor::CopyingCursor);
}

void WaveformViewer::resized()
{
    const auto W = getWidth(), H = getHeight();
    const auto s = juce::jmax (H / 4, 15);
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return;

    // A loaded clip gets a small button in the corner, clear of most of the outline. Without a
    // clip it sits above the middle, as paint puts the text in the lower half.
    if (p->isLoaded())
        loadButton.setBounds (W - 20, 2, 18, 18);
    else
        loadButton.setBounds (W / 2 - s / 2, H / 2 - s, s, s);

    if (navigator != nullptr)
        navigator->setBounds (1, (3 * H) / 4, W - 2, H / 4);

    for (int i = markers.size(); --i >= 0;)
        markers[i]->checkLocation (viewStart, viewLength);

    RebuildPath();
}

void WaveformViewer::mouseDown (const juce::MouseEvent& e)
{
    auto* p = getSamplePlayer();
    // Remembers where the press began, so drags and releases that started on a child neither scrub
    // nor end a scrub.
    pressOnView = e.originalComponent == this;
    dragStart = e.getPosition();
    if (p == nullptr)
        return;

    if (shared->isUserAdmin() && e.mods.isPopupMenu())
        showMetadataMenu (*p);

    if (clipHasAudio())
    {
        // Scratching lasts from here to mouseUp, which switches it off and restores the speed.
        p->setScratching (true);
        p->play ((int) positionAt ((float) e.x), 1.0f, false);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        p->focus();
    }
}

void WaveformViewer::mouseDrag (const juce::MouseEvent& e)
{
    auto* p = getSamplePlayer();
    if (p == nullptr || ! pressOnView || e.originalComponent != this || ! clipHasAudio())
        return;

    const auto overView = getLocalBounds().contains (e.getPosition()) && getComponentAt (e.getPosition()) == this;
    // Leaving the view is not enough to drag the clip out: the mouse must also be over 200 pixels
    // from the press, so a loose scrub past the edge stays a scrub.
    if (p->isPresetOwned() && ! overView && e.getDistanceFromDragStart() > 200)
    {
        const auto path = p->getLoadedFilePath();
        if (path.isNotEmpty())
        {
            // The first false tells the receiver not to move the file, as the player still uses
            // it.
            juce::DragAndDropContainer::performExternalDragDropOfFiles ({ path }, false, nullptr, nullptr);
            return;
        }
    }

    // Sets just the goal; timerCallback steers the playback towards it on its next ticks.
    scrubTarget = positionAt ((float) e.x);
    // The clip may have run to its end during the drag, and then there is nothing to steer.
    if (! p->isPlaying())
        p->play ((int) scrubTarget, 1.0f, false);
}

void WaveformViewer::mouseUp (const juce::MouseEvent& e)
{
    auto* p = getSamplePlayer();
    const auto fromView = pressOnView && e.originalComponent == this;
    pressOnView = false;
    if (p == nullptr || ! fromView || ! clipHasAudio())
        return;

    // Ends the scrub: the speed goes back to 1, and the target of -1 stops the timer's steering.
    p->setParam (SamplePlayer::freqParam, 1.0f);
    scrubTarget = -1.0;
    p->setScratching (false);
    if (! p->isPlaying())
    {
        // If playback has already stopped, it starts where the mouse was let go and is released
        // straight away.
        p->play ((int) positionAt ((float) e.x), 1.0f, false);
        p->releaseSample();
    }
}

void WaveformViewer::mouseExit (const juce::MouseEvent& e)
{
    SyncRepaintComponent::mouseExit (e);
    dragOver = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void WaveformViewer::timerCallback()
{
    auto* p = getSamplePlayer();
    if (! WindowShowing::isShowing (*this) || p == nullptr)
        return;

    tickCounter = (tickCounter + 1) % 10;
    // About every 100 ms, a growing recording gets a new outline, and an empty path gets another
    // try.
    if (tickCounter == 0 && ((p->isRecording() || p->isStacking()) || wavePath.isEmpty()))
        RebuildPath();

    if (scrubTarget != -1.0)
        p->adjustFreqToGetTo ((int) scrubTarget);
}

void WaveformViewer::showMetadataMenu (SamplePlayer& p)
{
    const auto meta = p.getCurrentMetadata();
    juce::PopupMenu menu;

    // Lists one level of properties as "name: value". It serves both the child trees, as submenus,
    // and the metadata's own properties below them.
    const auto addProperties = [] (juce::PopupMenu& m, const juce::ValueTree& tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            m.addItem (juce::PopupMenu::Item (name.toString() + ": " + tree[name].toString()));
        }
    };

    for (const auto& child : meta)
    {
        juce::PopupMenu sub;
        addProperties (sub, child);
        menu.addSubMenu (child.getType().toString(), sub);
    }
    if (meta.getNumChildren() > 0)
        menu.addSeparator();
    addProperties (menu, meta);

    // Shown without a callback, so picking a row changes nothing.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

void WaveformViewer::buttonClicked (juce::Button* b)
{
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return;

    if (b == &loadButton)
    {
        // The same button unloads a loaded clip and offers the menu for an empty player.
        if (p->isLoaded())
        {
            p->clear();
            loadButton.setToggleState (false, juce::dontSendNotification);
            return;
        }

        // The menu outlives this call. forComponent watches the viewer and passes null if it was
        // deleted meanwhile, which myMenuCallback tests for.
        p->getLoadMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&loadButton),
                                        juce::ModalCallbackFunction::forComponent (myMenuCallback, this));
        // Nothing has been picked yet, so this sets the button back to the true state after the
        // click; refreshUI updates it after a load.
        loadButton.setToggleState (p->isLoaded(), juce::dontSendNotification);
    }
    else if (b == &purchaseButton)
    {
        p->purchaseCurrentClip();
    }
    else if (b == &refreshButton)
    {
        p->refreshAssetMeta (true);
    }
}

void myMenuCallback (int result, WaveformViewer* viewer)
{
    if (viewer != nullptr)
        if (auto* p = viewer->getSamplePlayer())
            p->loadMenuCallback (result);
}

bool WaveformViewer::isInterestedInDragSource (const SourceDetails& details)
{
    const auto text = details.description.toString();
    return text == "File Tree" || text == "Sample" || text == "drum"
        || WaveformDisplayDetail::isAbsolutePath (text) || WaveformDisplayDetail::isWebAddress (text);
}

void WaveformViewer::loadDropped (const juce::String& text, juce::Component* source)
{
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return;

    // This text is just a marker, so the file must be asked of the tree itself, and its first
    // selected file is taken. In the cases below the text is the path or address.
    if (text == "File Tree")
    {
        if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (source))
            if (tree->getNumSelectedFiles() > 0)
                p->loadAudio (tree->getSelectedFile (0));
    }
    else if (WaveformDisplayDetail::isAbsolutePath (text))
    {
        p->loadAudio (juce::File (text));
    }
    else if (WaveformDisplayDetail::isWebAddress (text))
    {
        loadWebAddress (*p, text);
    }
}

void WaveformViewer::itemDropped (const SourceDetails& details)
{
    loadDropped (details.description.toString(), details.sourceComponent.get());
    dragOver = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void WaveformViewer::fileDragEnter (const juce::StringArray&, int, int)
{
    setDragOver (true);
}

void WaveformViewer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    RebuildPath();
    // The player and the navigator both report here. refreshUI reads the window again and, through
    // resized, rebuilds the outline for it.
    refreshUI();
}
