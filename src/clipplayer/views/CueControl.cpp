/*
 * Draws and edits a clip's hot cues and keeps a row of cue and clear buttons bound to the player
 * on show. Cue points are fractions of the clip, with -1 for an empty slot; the waveform editor
 * reads them from the player at each paint and holds only the selected cue and a marked pixel
 * itself. A press sets one of those two, and the add and remove buttons then act on it. The panel
 * around it hands its player to the editor and rebuilds the buttons when the player changes.
 */
#include "CueControl.h"

#include "clipplayer/SamplePlayer.h"
#include "clipplayer/Turntable.h"
#include "ui/style/PaintAsButton.h"
#include "ui/style/StyleSheet.h"

namespace CueControlDetail
{
    /** A cue or clear button labelled with its cue's number (the parameters' own names do
        not fit a column). */
    class NumberedButton final : public VQ_Button
    {
    public:
        NumberedButton (MidiParam* param, juce::String labelToShow) : VQ_Button (param), label (std::move (labelToShow)) {}

        void paint (juce::Graphics& g) override
        {
            refreshColors();
            auto* p = getMidiParam();
            // A button without a parameter is drawn as off; otherwise any value above zero lights
            // it.
            const auto on = p != nullptr && p->getParamValue() > 0.0f;
            paintAsButton (g, *this, isMouseOverOrDragging (true), isMouseButtonDown (false), on);
            g.setColour (findColour (StyleSheet::textColourId).withAlpha (isEnabled() ? 1.0f : 0.4f));
            g.setFont (juce::Font (juce::jmin (14.0f, (float) getHeight() - 4.0f)));
            g.drawText (label, getLocalBounds(), juce::Justification::centred, false);
        }

    private:
        juce::String label;
    };
}

//==============================================================================
void CueWaveform::SignButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, findColour (buttonColourId), highlighted, down);

    const auto side = (float) juce::jmin (getWidth(), getHeight());
    if (side < 8.0f)
        return;

    // A bar across the middle, and for "+" one upright through it.
    const auto centre = getLocalBounds().toFloat().getCentre();
    // On the 20 pixel buttons this gives a bar 11 long and 2 thick. Rounding to whole pixels keeps
    // the edges sharp.
    const auto length = std::round (side * 0.55f), thickness = juce::jmax (2.0f, std::round (side * 0.12f));
    g.setColour (findColour (textColourOffId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.45f));
    g.fillRect (juce::Rectangle<float> (length, thickness).withCentre (centre));
    if (getButtonText() == "+")
        g.fillRect (juce::Rectangle<float> (thickness, length).withCentre (centre));
}

//==============================================================================
CueWaveform::CueWaveform (SamplePlayer* p) : WaveformViewer (p)
{
    setName ("Cues");
    for (auto* b : { &addButton, &removeButton })
        addAndMakeVisible (*b);
    colourButtons();
    addButton.onClick = [this] { addCueAtPos(); };
    removeButton.onClick = [this] { remCue(); };
    setWantsKeyboardFocus (true);
}

void CueWaveform::colourButtons()
{
    // The face is the style sheet's translucent button fill over the dark strip the editor
    // paints behind the buttons, so the full text colour stands out on it.
    const auto text = findColour (StyleSheet::textColourId);
    for (auto* b : { &addButton, &removeButton })
        for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                         juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
            b->setColour (id, text);
}

int CueWaveform::cueNear (int x) const
{
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return -1;

    int found = -1;
    // An empty slot is skipped by its exact -1. At a width of 350, a cue at 0.5 sits at pixel 175
    // and answers to pixels 166 to 184. The loop runs on after a hit, so of two close cues the
    // higher number wins.
    for (int i = 0; i < SamplePlayer::numCues; ++i)
        if (const auto c = p->getCuePoint (i); c != -1.0f && std::abs ((float) x - c * (float) getWidth()) < 10.0f)
            found = i;
    return found;
}

void CueWaveform::addCueAtPos()
{
    auto* p = getSamplePlayer();
    if (p == nullptr || newCueX < 0)
        return;

    for (int i = 0; i < SamplePlayer::numCues; ++i)
    {
        // Only the first empty slot is filled. With every slot taken the loop ends without a
        // change and the mark stays where it is.
        if (p->getCuePoint (i) == -1.0f)
        {
            // The marked pixel becomes a clip fraction: with the whole clip in view and a width of
            // 350, pixel 70 is stored as 0.2. The mark is then dropped and the new cue selected,
            // so the two are not set together.
            p->setCuePoint (i, viewStart + viewLength * (float) newCueX / (float) juce::jmax (1, getWidth()));
            newCueX = -1;
            selectedCue = i;
            repaint();
            return;
        }
    }
}

void CueWaveform::remCue()
{
    auto* p = getSamplePlayer();
    if (p == nullptr || selectedCue < 0)
        return;

    p->setCuePoint (selectedCue, -1.0f);
    selectedCue = -1;
    resized();
}

// Gives the mark as a fraction of the clip, or -1 when nothing is marked.
float CueWaveform::getCurrentPosition() const
{
    return newCueX == -1 ? -1.0f : viewStart + (float) newCueX / (float) juce::jmax (1, getWidth()) * viewLength;
}

void CueWaveform::refreshUI()
{
    const auto W = getWidth(), H = getHeight();
    addButton.setVisible (H > 30);
    removeButton.setVisible (H > 30);
    // Both buttons hang from the right edge: at a width of 350 they start at 306 and 326, which
    // leaves 4 pixels free beside them.
    addButton.setBounds (W - 44, 4, 20, 20);
    removeButton.setBounds (W - 24, 4, 20, 20);
    addButton.setEnabled (newCueX != -1);
    removeButton.setEnabled (selectedCue != -1);
}

void CueWaveform::mouseMove (const juce::MouseEvent& e)
{
    if (! clipHasAudio())
        return;
    setMouseCursor (cueNear (e.getEventRelativeTo (this).x) >= 0 ? juce::MouseCursor::DraggingHandCursor
                                                                   : juce::MouseCursor::NormalCursor);
}

void CueWaveform::mouseDown (const juce::MouseEvent& event)
{
    // A press that began on a child, such as the add button, must not replace the mark that button
    // is about to use.
    if (! clipHasAudio() || event.originalComponent != this)
        return;

    const auto e = event.getEventRelativeTo (this);
    selectedCue = cueNear (e.x);
    // A press leaves either a selected cue or a mark, and mouseDrag uses this choice to decide
    // what it moves.
    newCueX = selectedCue >= 0 ? -1 : e.x;

    // A press on a cue leaves the play position where it is; a press elsewhere moves it there.
    if (auto* p = getSamplePlayer(); p != nullptr && newCueX >= 0)
        p->play ((int) ((double) newCueX / (double) juce::jmax (1, getWidth()) * (double) clipLength()), 1.0f, false);

    refreshUI();
    repaint();
}

void CueWaveform::mouseDrag (const juce::MouseEvent& event)
{
    auto* p = getSamplePlayer();
    if (p == nullptr || event.originalComponent != this)
        return;

    const auto x = event.getEventRelativeTo (this).x;
    // The cue is rewritten in the player at every drag event, so what the player holds follows the
    // pointer without waiting for the release.
    if (selectedCue >= 0)
        p->setCuePoint (selectedCue, viewStart + (float) x / (float) juce::jmax (1, getWidth()) * viewLength);
    else
        newCueX = x;
    repaint();
}

void CueWaveform::paint (juce::Graphics& g)
{
    const auto W = getWidth(), H = getHeight();
    if (W < 70)
        return;

    refreshColors();
    // The colours are set again at each paint so that the buttons follow a changed style sheet.
    // Setting a colour to the value it already has triggers no repaint, so this does not loop.
    colourButtons();
    // The outline is built on the first paint that finds it empty, and only while the view is
    // showing.
    if (isShowing() && wavePath.isEmpty())
        RebuildPath();

    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));
    const auto outline = findColour (StyleSheet::raisedPanelColourId);
    g.setColour (outline.withMultipliedAlpha (0.5f));
    g.fillPath (wavePath);
    g.setColour (outline);
    g.strokePath (wavePath, juce::PathStrokeType (1.2f));

    // The cue points themselves, numbered, over the whole width (the markers stay hidden here).
    if (auto* p = getSamplePlayer(); p != nullptr && clipHasAudio())
    {
        g.setFont (juce::Font (11.0f));
        for (int i = 0; i < SamplePlayer::numCues; ++i)
        {
            const auto c = p->getCuePoint (i);
            if (c == -1.0f || c < viewStart || c > viewStart + viewLength)
                continue;
            // With a view from 0.25 of length 0.5 and a width of 350, a cue at 0.5 is drawn at
            // pixel 175.
            const auto x = (c - viewStart) / viewLength * (float) W;
            // Each slot turns the accent hue a little further, the third by 0.06, so neighbouring
            // cues can be told apart.
            auto colour = findColour (StyleSheet::accentColourId).withRotatedHue (0.03f * (float) i);
            g.setColour (i == selectedCue ? colour.withBrightness (1.0f) : colour.withBrightness (0.6f));
            g.drawLine (x, 14.0f, x, (float) H - 2.0f, i == selectedCue ? 2.0f : 1.0f);
            g.drawText (juce::String (i + 1), (int) x - 10, 1, 20, 13, juce::Justification::centred, false);
        }

        const auto xp = getPlayPos_X();
        // A negative position means there is no play line to draw.
        if (xp >= 0.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.66f));
            g.drawVerticalLine ((int) xp, 0.0f, (float) H);
        }
    }

    if (newCueX != -1)
    {
        g.setColour (juce::Colour (0xff808080));
        g.drawLine ((float) newCueX, 2.0f, (float) newCueX, (float) H - 2.0f);
    }

    const auto b = addButton.getBounds();
    g.setColour (findColour (StyleSheet::backgroundColourId));
    // One strip lies under both 20 pixel buttons, 42 by 22. Children are painted after their
    // parent, so the translucent button faces end up on top of it.
    g.fillRect (b.getX() - 1, b.getY() - 1, 2 * b.getWidth() + 2, b.getHeight() + 2);
    paintEdges (g);
}

void CueWaveform::resized()
{
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return;

    loadButton.setVisible (false);
    // The navigator takes the bottom quarter: in an editor 120 high it starts at 90 and is 30
    // high.
    if (navigator != nullptr)
        navigator->setBounds (1, (3 * getHeight()) / 4, getWidth() - 2, getHeight() / 4);
    // The outline follows the editor's size.
    RebuildPath();
}

//==============================================================================
CueControl::CueControl()
{
    setName ("Sampler Cues");
    // The editor must exist before setSize, whose call to resized dereferences it. It starts
    // without a player and gets one from setSamplePlayer or setTurntable.
    editor = std::make_unique<CueWaveform> (nullptr);
    addAndMakeVisible (*editor);
    startTimer (100);
    setSize (350, 150);
}

CueControl::CueControl (SamplePlayer* p) : CueControl()
{
    setSamplePlayer (p);
}

CueControl::CueControl (Turntable* t) : CueControl()
{
    setTurntable (t);
}

CueControl::~CueControl()
{
    // Timer and listener go first, so no callback can arrive while the children are being
    // destroyed. The weak reference is null if the player has gone already.
    stopTimer();
    if (auto* p = player.get())
        p->removeChangeListener (this);
    editor.reset();
    cueButtons.clear();
    clearButtons.clear();
}

SamplePlayer* CueControl::getSamplePlayer() const
{
    // The cast holds because only SamplePlayer pointers are ever stored in this reference.
    return static_cast<SamplePlayer*> (player.get());
}

void CueControl::setSamplePlayer (SamplePlayer* p)
{
    // Asking for the player already on show changes nothing, which spares the buttons a rebuild.
    if (p == nullptr || p == getSamplePlayer())
        return;

    if (auto* old = player.get())
        old->removeChangeListener (this);
    player = p;
    p->addChangeListener (this);
    editor->setSamplePlayer (p);

    // The lookup is used only during this call and is not kept, so capturing the bare pointer is
    // enough.
    rebuildButtons ([p] (int index) { return p->getControlParameter (index); }, SamplePlayer::firstCueParam, SamplePlayer::firstClearCueParam);
}

void CueControl::setTurntable (Turntable* t)
{
    if (t == nullptr)
        return;

    // The editor shows the cues of the linked player, while the buttons are bound to the
    // turntable's own parameters.
    auto* linked = static_cast<SamplePlayer*> (t->linkedPlayer.get());
    player = linked;
    editor->setSamplePlayer (linked);
    rebuildButtons ([t] (int index) { return t->getControlParameter (index); }, Turntable::firstCueParam, Turntable::firstClearCueParam);
}

void CueControl::rebuildButtons (const std::function<MidiParam* (int)>& paramFor, int firstCue, int firstClear)
{
    cueButtons.clear();
    clearButtons.clear();
    for (int i = 0; i < SamplePlayer::numCues; ++i)
    {
        const auto number = juce::String (i + 1);
        // Each column takes one parameter from either range: the third column is labelled 3 and
        // uses firstCue + 2 and firstClear + 2.
        for (auto [list, index, label] : { std::tuple { &cueButtons, firstCue + i, number },
                                           std::tuple { &clearButtons, firstClear + i, juce::String (juce::CharPointer_UTF8 ("\xc3\x97")) + number } })
        {
            auto* b = list->add (new CueControlDetail::NumberedButton (paramFor (index), label));
            addAndMakeVisible (b);
            b->setConnectedEdges (3);
            b->getProperties().set ("square", true);
        }
    }
    // The new buttons have no size until they are laid out here.
    resized();
}

void CueControl::paint (juce::Graphics&)
{
    refreshColors();
}

void CueControl::resized()
{
    const auto W = getWidth(), H = getHeight();
    editor->setBounds (0, 0, W, (2 * H) / 3);
    // The column width stays fractional so that rounding does not add up. At 350 by 150 a column
    // is 43.75 wide: the editor gets 100 pixels in height, the buttons start at 104, and the
    // second column has its cue button at 43 and its clear button at 65.
    const auto c = (double) W / 8.0;
    const auto y = (int) ((2 * H) / 3 + 4);
    const auto bw = (int) (c / 2.0);
    const auto bh = H / 3 - 4;

    for (int i = 0; i < cueButtons.size(); ++i)
    {
        cueButtons[i]->setBounds ((int) (i * c), y, bw, bh);
        clearButtons[i]->setBounds ((int) (c / 2.0 + i * c), y, bw, bh);
    }
}

juce::String CueControl::getTooltip()
{
    return "Sampler Cues \nHot cues for this sampler, for beat juggling";
}

void CueControl::timerCallback()
{
    auto* p = getSamplePlayer();
    // A panel without a player does not start following one, and a player that has the focus keeps
    // its panel.
    if (p == nullptr || p->isFocused())
        return;

    if (auto* focused = SamplePlayer::getFocusedSampler())
        setSamplePlayer (focused);
}
