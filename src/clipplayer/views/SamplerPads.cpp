/*
 * Shows a clip player as a pad that launches, loads and displays it, and lays several pads out in
 * a grid. The pad condenses what it shows into a digest to tell whether a new frame is due, and
 * paint rebuilds the waveform outline while the player plays or records, or when the outline is
 * empty. A press in the top-left area opens a parameter gesture that mouseUp or mouseExit closes.
 * Menus answer later through myMenuCallback, which passes the choice to the player and the launch
 * parameter. The player can go away before the pad, so it is fetched anew through getSamplePlayer.
 */
#include "SamplerPads.h"

#include "clipplayer/SamplePlayer.h"
#include "framework/EffectsHost.h"
#include "ui/style/StyleSheet.h"

namespace SamplerPadsDetail
{
    // Gives nullptr under any other look and feel; the pad menu then goes without icons.
    StyleSheet* sheet()
    {
        return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }

    /** A level as the pad's outline height: −60 dB at the bottom, 0 dB at the top. */
    float levelToHeight (float r) noexcept
    {
        // Zero and negative levels skip the logarithm, which has no finite value there, and end at
        // height 0. A level of 0.1 is −20 dB, so 40 / 60 gives about 0.67.
        const auto level = r > 0.0f ? juce::jmax (20.0f * std::log10 (r), -100.0f) + 60.0f : -40.0f;
        return juce::jlimit (0.0f, 1.0f, level / 60.0f);
    }
}

//==============================================================================
SamplerPad::SamplerPad (SamplePlayer* p)
    : SampleDropTarget (static_cast<juce::Component&> (*this)), player (p), meters (p->outNode.getMeterFeed())
{
    launchParam = p->getControlParameter (SamplePlayer::launchParam);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    p->addChangeListener (this);
}

SamplerPad::~SamplerPad()
{
    // When the player has gone first there is nothing left to unregister from.
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

SamplePlayer* SamplerPad::getSamplePlayer() const
{
    // The downcast relies on the constructor, which accepts only a SamplePlayer.
    return static_cast<SamplePlayer*> (player.get());
}

bool SamplerPad::isInLaunchArea (juce::Point<int> p) const noexcept
{
    // The first pixel on each axis is left out, so a 100-pixel pad launches from 1 to 54 both
    // ways.
    return p.x >= 1 && (float) p.x < 0.55f * (float) getWidth() && p.y >= 1 && (float) p.y < 0.55f * (float) getHeight();
}

bool SamplerPad::hasNewFrame()
{
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return false;
    // Values are cut to steps so that tiny changes do not count as a new frame: output levels
    // 0.500 and 0.515 both give 25. A new state shown by paint has to be added here too, or its
    // change alone goes unnoticed.
    digest.add ((int) p->getPosition());
    digest.add ((int) p->getPlayState());
    digest.add (p->isFocused());
    // −1 keeps "no download" apart from a download still at 0 percent.
    digest.add (p->isDownloading() ? (int) (100.0f * p->getDownloadProgress()) : -1);
    digest.add ((int) (50.0f * p->outNode.getOutputLevel (0)));
    digest.add (isMouseOver());
    digest.add (dragOver);
    return digest.changed();
}

// Plots a quarter of the shared measure length, centred on the play position, and adds a
// half-height mirror image below. With a measure of 88200 samples and the position at 44100, the
// window starts at 33075 and the middle of the pad shows sample 44100.
void SamplerPad::build_wave_path()
{
    auto* p = getSamplePlayer();
    const auto W = (float) getWidth(), H = (float) getHeight();
    wavePath.clear();
    if (p == nullptr || W <= 0.0f || H <= 0.0f)
        return;

    // This lone point stretches the path's bounds to the full pad height, so the later scaleToFit
    // always shrinks by the same factor. Without it a quiet clip would be blown up to the height
    // of a loud one.
    wavePath.startNewSubPath (0.0f, 0.0f);
    wavePath.startNewSubPath (W, H);

    const auto N = p->getClip().getLength();
    const auto q = (double) shared->getMeasureLengthSamples() / 4.0;
    const auto position = p->getPosition();
    // A position past the end of the clip shows the start of the clip instead.
    const auto p0 = position > (double) N ? 0.0 : std::floor (position);
    const auto start = p0 - q / 2.0;
    const auto block = juce::jmax (1, (int) (q / (double) W));
    const auto loop = p->getPlayMode() == SamplePlayer::Loop;
    auto& clip = p->getClip();

    for (auto x = W; x >= 0.0f; x -= 2.0f)
    {
        auto index = (int) (start + q * (double) x / (double) W);
        if (loop && N > 0 && (index < 0 || index >= N))
            index = ((N + index) % N + N) % N;
        // Outside a clip that does not loop the level is 0, which draws a flat line at the bottom.
        const auto r = index >= 0 && index < N ? clip.getCachedRMS (index, block, -1) : 0.0f;
        wavePath.lineTo (x, H * (1.0f - SamplerPadsDetail::levelToHeight (r)));
    }

    wavePath.lineTo (0.0f, H);
    if (wavePath.getBounds().getHeight() <= 0.0f)
        return;

    // On a pad 80 pixels high the outline takes 0 to 20 and its mirror 20 to 30; the last
    // translation moves them to 40 to 60 and 60 to 70.
    wavePath.scaleToFit (0.0f, 0.0f, W, H / 4.0f, false);
    auto mirror = wavePath;
    mirror.applyTransform (juce::AffineTransform::verticalFlip (mirror.getBounds().getHeight()));
    mirror.applyTransform (juce::AffineTransform::translation (0.0f, H / 4.0f));
    mirror.scaleToFit (0.0f, H / 4.0f, W, H / 8.0f, false);
    mirror.setUsingNonZeroWinding (false);
    wavePath.addPath (mirror);
    wavePath.applyTransform (juce::AffineTransform::translation (0.0f, H / 2.0f));
}

void SamplerPad::paint (juce::Graphics& g)
{
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return;

    refreshColors();
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto accent = findColour (StyleSheet::accentColourId);
    const auto raised = findColour (StyleSheet::raisedPanelColourId);
    const auto focused = p->isFocused();

    // The tints build on each other, so the later ones dominate: drag and focus together leave
    // about 0.4 × 0.25, a tenth, of the earlier colour.
    auto c = p->getStateColour().interpolatedWith (raised, 0.33f);
    if (isMouseOver())
        c = c.withMultipliedBrightness (1.3f);
    if (dragOver)
        c = c.interpolatedWith (accent, 0.6f);
    if (focused)
        c = c.interpolatedWith (accent, 0.75f);

    g.setGradientFill (juce::ColourGradient (c, W / 2.0f, H / 2.0f, c.withMultipliedBrightness (1.5f).withRotatedHue (0.1f), W, H, true));
    g.drawRoundedRectangle (1.0f, 1.0f, W - 2.0f, H - 2.0f, 4.0f, 1.5f);

    const auto progress = p->getDownloadProgress();
    // A download still at zero progress falls through, so a clip already loaded stays visible
    // until the ring has something to show.
    if (p->isDownloading() && progress > 0.0f)
    {
        const auto inset = (float) (getWidth() / 6);
        juce::Path ring;
        // The ring grows clockwise from the top; progress 0.25 fills the upper right quarter, and
        // jmin stops it at a full circle.
        ring.addPieSegment (inset, inset, W - 2.0f * inset, H - 2.0f * inset, 0.0f,
                            juce::MathConstants<float>::twoPi * juce::jmin (1.0f, progress), 0.75f);
        g.setColour (c.withRotatedHue (0.1f + 0.2f * progress));
        g.fillPath (ring);
    }
    else if (! p->isLoaded())
    {
        // An emptied outline is what makes the loaded branch rebuild it once a clip arrives.
        wavePath.clear();
    }
    else
    {
        // An idle pad reuses its outline; a running one follows the position, so it is rebuilt at
        // each paint.
        if (p->isPlaying() || p->isRecording() || wavePath.isEmpty())
            build_wave_path();

        auto base = raised;
        if (focused)
            base = base.brighter (0.4f);
        if (p->isRecording() || p->isStacking())
            base = base.interpolatedWith (juce::Colours::red, 0.9f);

        const auto level = p->outNode.getOutputLevel (0);
        g.setGradientFill (juce::ColourGradient (base.withMultipliedBrightness (1.0f + 0.5f * level), W / 2.0f, H / 2.0f,
                                                 base.withAlpha (0.15f), W, H / 2.0f, true));
        g.fillPath (wavePath);
        const auto s = base.withMultipliedBrightness (1.5f).withRotatedHue (0.1f).withMultipliedSaturation (1.3f);
        g.setGradientFill (juce::ColourGradient (s, W / 2.0f, H / 2.0f, s.withAlpha (0.05f), W, H / 2.0f, true));
        g.strokePath (wavePath, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // The border is painted by now, so this brighter tint reaches only the state icon.
    if (isInLaunchArea (getMouseXYRelative()) && isMouseOver())
        c = c.withMultipliedBrightness (1.6f).withMultipliedSaturation (1.6f).withRotatedHue (0.05f);

    auto state = p->getStatePath();
    if (! state.isEmpty())
    {
        // On a 100-pixel pad the icon spans 4 to 44, inside the launch area.
        state.scaleToFit (4.0f, 4.0f, (float) ((4 * getWidth()) / 10), (float) ((4 * getHeight()) / 10), false);
        g.setColour (c.withMultipliedBrightness (0.6f));
        g.fillPath (state);
        g.setColour (c.withMultipliedBrightness (1.5f));
        g.strokePath (state, juce::PathStrokeType (4.0f));
    }

    // For admins only: marks a loaded clip whose metadata has no asset id.
    if (shared->isUserAdmin() && p->isLoaded())
    {
        auto meta = p->getCurrentMetadata();
        if (! meta.getOrCreateChildWithName ("asset", nullptr).hasProperty ("id"))
        {
            g.setColour (juce::Colours::red);
            g.setFont (juce::Font (15.0f));
            g.drawText ("!", getWidth() - 20, 5, 15, 15, juce::Justification::centred, false);
        }
    }

    sheen.paintCached (g, *this, raised.interpolatedWith (juce::Colours::white, 0.33f), { getWidth(), getHeight() });
}

void SamplerPad::mouseDown (const juce::MouseEvent& e)
{
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return;

    if (e.mods.isPopupMenu())
    {
        showPadMenu();
        return;
    }

    // A loaded player, or an empty one armed to record, launches at once; otherwise the load menu
    // opens at the pointer. A press outside this area only focuses the player.
    if (isInLaunchArea (e.getPosition()))
    {
        launchParam->beginChangeGesture();
        gestureOpen = true;
        if (p->isLoaded() || p->armToRec)
            launchParam->setParamValue (1.0f);
        else
            p->getLoadMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ e.getScreenX(), e.getScreenY(), 1, 1 }),
                                            juce::ModalCallbackFunction::forComponent (myMenuCallback, this));
    }

    p->focus();
}

void SamplerPad::mouseUp (const juce::MouseEvent&)
{
    // Reset before the gesture closes, so the release belongs to the same gesture. It also runs
    // when mouseExit has already closed the gesture, and gestureOpen then prevents a second end.
    if (launchParam->getValue() > 0.0f)
        launchParam->setParamValue (0.0f);
    if (gestureOpen)
        launchParam->endChangeGesture();
    gestureOpen = false;
}

void SamplerPad::mouseExit (const juce::MouseEvent& e)
{
    SyncRepaintComponent::mouseExit (e);
    // Only the gesture is closed here; the launch value stays until mouseUp sets it back to 0.
    if (gestureOpen)
        launchParam->endChangeGesture();
    gestureOpen = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    dragOver = false;
}

void SamplerPad::mouseDrag (const juce::MouseEvent& e)
{
    auto* p = getSamplePlayer();
    // Dragging the clip out needs an owned preset, a pointer that has left the pad and more than
    // 100 pixels of travel, so a shaky click does not start it.
    if (p == nullptr || ! p->isPresetOwned() || isMouseOver (false) || e.getDistanceFromDragStart() <= 100)
        return;

    const auto file = p->getClip().getFile();
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.existsAsFile() ? file.getFullPathName() : juce::String() },
                                                              false, nullptr, nullptr);
}

void SamplerPad::showPadMenu()
{
    auto* p = getSamplePlayer();
    auto* sheet = SamplerPadsDetail::sheet();
    juce::PopupMenu menu;

    // The menu takes ownership of its icons, so it gets copies and the style sheet keeps its own.
    menu.addSubMenu ("Load", p->getLoadMenu(), true, sheet != nullptr ? sheet->downloadIcon.createCopy() : nullptr);
    menu.addSubMenu ("Midi Learn", launchParam->getMidiLearnMenu(), true, sheet != nullptr ? sheet->midiIcon.createCopy() : nullptr);

    if (shared->isUserAdmin())
    {
        const auto id = launchParam->getId().toString();
        const auto& range = launchParam->getCurrentRange();
        menu.addSeparator();
        menu.addColouredItem (1111, id.isEmpty() ? juce::String ("invalid") : id, juce::Colours::orange);
        menu.addColouredItem (1112, "min: " + juce::String (range.start), juce::Colours::orange);
        menu.addColouredItem (1113, "max: " + juce::String (range.end), juce::Colours::orange);
        menu.addColouredItem (1114, "units: " + launchParam->getUnits() + " " + launchParam->getLabel(), juce::Colours::orange);
        menu.addSeparator();
    }

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        juce::ModalCallbackFunction::forComponent (myMenuCallback, this));
}

void myMenuCallback (int result, SamplerPad* pad)
{
    // forComponent passes nullptr when the pad was deleted while its menu was open; 0 means the
    // menu was dismissed.
    if (pad == nullptr || result == 0)
        return;
    // Both handlers receive the same result because one menu joins both sets of items, so their
    // ids must not overlap.
    if (auto* p = pad->getSamplePlayer())
        p->loadMenuCallback (result);
    if (auto* launch = pad->getLaunchParam())
        launch->midiMenuCallback (result);
}

void SamplerPad::loadDropped (const juce::String& text)
{
    auto* p = getSamplePlayer();
    if (p == nullptr)
        return;

    // Tried in order: web address, absolute path, then the identifier of a known plugin, which
    // goes to the effects chain. Text that fits none of them is ignored.
    if (juce::URL::isProbablyAWebsiteURL (text))
    {
        loadWebAddress (*p, text);
    }
    else if (text.isNotEmpty() && juce::File::isAbsolutePath (text))
    {
        p->loadAudio (juce::File (text));
    }
    else if (auto description = shared->knownPluginList.getTypeForIdentifierString (text))
    {
        if (auto* chain = p->getEffectsHost())
            chain->loadEffect (std::move (description));
    }
}

void SamplerPad::itemDropped (const SourceDetails& details)
{
    if (getSamplePlayer() == nullptr)
        return;
    loadDropped (details.description.toString());
    setMouseCursor (juce::MouseCursor::NormalCursor);
    dragOver = false;
    repaint();
}

bool SamplerPad::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;
    // Being asked already switches the highlight on; the base class's fileDragExit and
    // filesDropped switch it off.
    dragOver = true;
    setMouseCursor (juce::MouseCursor::CopyingCursor);
    repaint();
    return true;
}

//==============================================================================
PadsContainer::PadsContainer (juce::Array<SamplePlayer*> playersToShow, int numRows)
    : DynamicControl ("Samplers"), players (std::move (playersToShow)), rows (juce::jmax (1, numRows))
{
    setComponentID ("Samplers");
    for (auto* p : players)
        addAndMakeVisible (pads.add (new SamplerPad (p)));
    // With true the container also hears the mouse events of the pads inside it; the destructor
    // removes the listener again.
    addMouseListener (this, true);
    setRepaintsOnMouseActivity (true);
    setWantsKeyboardFocus (false);
    getConstrainer().setSizeLimits (200, 50, 1000, 800);
    setSize (200, 50);
}

PadsContainer::~PadsContainer()
{
    removeMouseListener (this);
}

void PadsContainer::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    // At 100 pixels or less in height only the pads show, without panel or title.
    if (getHeight() < 101)
        return;

    refreshColors();
    const auto h = W / 15000.0f;
    const auto panel = findColour (StyleSheet::panelColourId);
    g.setGradientFill (juce::ColourGradient (panel, 0.0f, 0.0f, panel.withMultipliedBrightness (0.75f).withRotatedHue (h), W, 0.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 4.0f);
    const auto strong = findColour (StyleSheet::strongPanelColourId);
    g.setGradientFill (juce::ColourGradient (strong, 0.0f, 0.0f, strong.withRotatedHue (h), W, 0.0f, false));
    g.drawRoundedRectangle (0.0f, 0.0f, W, H, 4.0f, 1.0f);

    const auto text = findColour (StyleSheet::textColourId);
    // Passing true counts focus held by a pad, which matters because the container itself does not
    // want it.
    g.setColour (hasKeyboardFocus (true) ? text : text.withAlpha (0.5f));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText (getName(), 5, 2, 100, 12, juce::Justification::centredLeft, true);
}

void PadsContainer::resized()
{
    DynamicControl::resized();
    const auto W = getWidth(), H = getHeight();
    const auto n = pads.size();
    if (n == 0)
        return;

    // The constructor keeps rows at 1 or more, so the division is defined. Whole-number division
    // can add a row: 7 pads in 2 rows give 3 per row, laid out as 3, 3 and 1.
    const auto perRow = juce::jmax (1, n / rows);
    const auto size = juce::jmax (25, (W - 10) / perRow);

    for (int i = 0; i < n; ++i)
    {
        // With 3 per row and 100-pixel pads, pad 4 lands in row 1, column 1, at x 105 and y 115.
        const auto row = i / perRow, column = i - row * perRow;
        pads[i]->setBounds (column * size + 5, row * size + 15, size, size);
    }

    const auto last = pads.getLast()->getBounds();
    if (last.getRight() + 5 > W || last.getBottom() + 5 > H)
        setSize (last.getRight() + 5, last.getBottom() + 5);

    getResizer().setVisible (false);
}

//==============================================================================
SamplerPad* SamplePlayer::getPad()
{
    // Each call creates another pad that nothing here keeps, so the caller has to take charge of
    // it.
    return new SamplerPad (this);
}
