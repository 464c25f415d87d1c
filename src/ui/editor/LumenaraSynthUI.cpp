/*
 * Assembles the synthesizer's editor view from sections (keyboard, modulators, effects, and a
 * centre shared by the filter and the preset search) over a full-size scope. Two flows meet in it:
 * the view buttons change toggle states, from which applyViewState() computes every section's
 * place, and the processor's change messages run refreshUI(), which copies modes from the
 * processor into the controls and then lays out again. User choices are written to the processor
 * first and read back from there. The sliders, view buttons and sections must exist before the
 * first layout, which dereferences them.
 */
#include "LumenaraSynthUI.h"

#include "LumenaraSynthUI_extras.h"

#include "online/API_Adaptor_Deleting.h"
#include "online/views/AdBox.h"
#include "online/views/UserLayoutStrip.h"
#include "presets/views/SearchLayout.h"
#include "synth/LumenaraSynthAP.h"
#include "ui/editor/AP_Editor.h"
#include "ui/modulation/ModRow.h"
#include "ui/style/StyleSheet.h"

namespace
{
    // buildViewButtons() casts the index of a name to a ViewMode, so this order and that of the
    // icons must follow the enum.
    const char* const viewNames[] = { "All", "Keys", "Controls", "Browse", "Mods", "Empty" };

    /** A copy of one of the style's icons, or nothing when the look-and-feel has none. */
    juce::Path styleIcon (juce::LookAndFeel& lf, juce::DrawablePath StyleSheet::* icon)
    {
        if (auto* style = dynamic_cast<StyleSheet*> (&lf))
            return (style->*icon).getPath();
        return {};
    }
}

LumenaraSynthUI::LumenaraSynthUI (LumenaraSynthAP* p)
    : processor (p)
{
    jassert (processor != nullptr);

    // The voices, and with them the filter the graph shows, exist once a sample rate is known;
    // until then the graph waits without one (attachFilterGraph).
    auto* voice = processor->getLastVoiceTriggered();
    filterGraph = std::make_unique<FilterGraph> (voice != nullptr ? &voice->getFilter() : nullptr);
    // The view below receives just the plain pointer, so the attachment has to stay alive as long
    // as the view uses it.
    spectrumAnalyser = ViewFeed<FFTProcessor>::Attachment (processor->getSpectrumFeed());
    spectrumView = std::make_unique<FFTGraphView> (spectrumAnalyser.get());
    searchLayout = std::make_unique<SearchLayout> (processor);
    modRow = std::make_unique<ModRow> (processor);
    processor->addChangeListener (this);

    buildViewButtons();

    // One slider per parameter, added in parameter order, so that a ParamIndex also indexes this
    // array. The containers built further down take their sliders that way and need them to exist
    // already.
    for (int i = 0; i < processor->getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new VQ_Slider (processor->getControlParameter (i))));

    scope = std::make_unique<FMOscScope> (processor);
    addAndMakeVisible (*scope);
    outputMeter = std::make_unique<AudioLevelIndicator> (&processor->outNode, juce::String());
    addAndMakeVisible (*outputMeter);
    addAndMakeVisible (*searchLayout);
    addAndMakeVisible (*modRow);
    userStrip = std::make_unique<UserLayoutStrip>();
    addAndMakeVisible (*userStrip);

    polyButton.setClickingTogglesState (true);
    polyButton.addListener (this);

    // The keyboard comes before the note display, and both wheels before the container, because
    // each of these is handed on by reference.
    keyboard = std::make_unique<VQ_MidiKeyboardComponent> (processor->keyboardState, VQ_MidiKeyboardComponent::horizontalKeyboard);
    pitchWheel = std::make_unique<PitchWheel> ("Pitch Bend", processor->getControlParameter (LumenaraSynthAP::pitchBendIndex),
                                               &processor->getSynthesiser());
    modWheel = std::make_unique<ModWheel> (processor->getControlParameter (LumenaraSynthAP::modWheelIndex));
    noteDisplay = std::make_unique<MPE_NoteDisplay> (processor->getMPEInstrument(), *keyboard);

    keyboardContainer = std::make_unique<KeyboardContainer> (*pitchWheel, *modWheel, polyButton,
                                                             *sliders[LumenaraSynthAP::pitchBendAmountIndex],
                                                             *sliders[LumenaraSynthAP::portamentoSpeedIndex],
                                                             *keyboard, *noteDisplay);
    addAndMakeVisible (*keyboardContainer);

    filterContainer = std::make_unique<FilterContainer> (*filterGraph, *spectrumView, *sliders[LumenaraSynthAP::filterFreqIndex],
                                                         *sliders[LumenaraSynthAP::filterResIndex], *outputMeter);
    addAndMakeVisible (*filterContainer);

    // Both boxes share one handler because rebuilding the filter takes shape and order together.
    filterGraph->getOrderBox().onChange = [this] { filterChosen(); };
    filterGraph->getShapeBox().onChange = [this] { filterChosen(); };

    effectsContainer = std::make_unique<EffectsContainer> (processor->getEffectsHost());
    addAndMakeVisible (*effectsContainer);

    for (const auto& [index, name] : { std::pair ((int) LumenaraSynthAP::filterFreqIndex, "Freq"),
                                      std::pair ((int) LumenaraSynthAP::filterResIndex, "Res") })
    {
        // The label is refreshed only for a slider whose name differs.
        if (sliders[index]->getName() != name)
        {
            sliders[index]->setName (name);
            sliders[index]->refreshLabel();
        }
    }

    // Triggers the first layout, so it has to follow the creation of every section and button that
    // applyViewState() touches.
    setSize (startWidth, startHeight);

    // Set silently; the refreshUI() that follows performs the layout with these sections on.
    for (auto mode : { Keys, Controls, Browse, Mods })
        toggle (mode, true);

    // The switches show the processor's modes from the start, not only after its first broadcast.
    refreshUI();

    // The offer request waits for the service on this thread: not when it is known to be away.
    if (juce::SharedResourcePointer<MySharedData>()->isOnline())
    {
        // Held through offerCard alone, and the destructor deletes it from there. It is added
        // hidden, and when the service is known to be offline no card is created at all.
        auto* card = new AdBox();
        offerCard = card;
        addChildComponent (card);
        card->setBounds (getLocalBounds());
    }
}

bool LumenaraSynthUI::stepShownPreset (int delta)
{
    // Steps only while the search is on screen; otherwise the short circuit returns false and the
    // list is left alone.
    return searchLayout->isShowing() && searchLayout->stepPreset (delta);
}

LumenaraSynthUI::~LumenaraSynthUI()
{
    // Adding a child does not give its parent ownership, so the card is deleted by hand. If none
    // was made this deletes null, which does nothing.
    delete offerCard.getComponent();
    processor->removeChangeListener (this);
    polyButton.removeListener (this);
}

void LumenaraSynthUI::buildViewButtons()
{
    auto& lf = getLookAndFeel();
    // One icon per view mode, in the order of viewNames. The last is a plain square drawn here,
    // the others come from the style and are empty paths under a foreign look-and-feel.
    const juce::Path icons[] = { styleIcon (lf, &StyleSheet::layoutIcon), styleIcon (lf, &StyleSheet::keyboardIcon),
                                 styleIcon (lf, &StyleSheet::slidersIcon), styleIcon (lf, &StyleSheet::listIcon),
                                 styleIcon (lf, &StyleSheet::envelopeIcon),
                                 [] { juce::Path square; square.addRectangle (1.0f, 1.0f, 18.0f, 18.0f); return square; }() };

    const auto text = lf.findColour (StyleSheet::textColourId).withAlpha (0.6f);
    const auto accent = lf.findColour (StyleSheet::accentColourId);

    for (int i = 0; i < numViewModes; ++i)
    {
        // Each button gets two drawings of the same path: a text-coloured one for off, and a
        // slightly thicker accent-coloured one for on.
        auto* normal = new juce::DrawablePath();
        viewIcons.add (normal);
        normal->setPath (icons[i]);
        normal->setStrokeFill (text);
        normal->setStrokeThickness (1.1f);

        auto* on = new juce::DrawablePath();
        viewIcons.add (on);
        on->setPath (icons[i]);
        on->setStrokeFill (accent);
        on->setStrokeThickness (1.2f);

        auto* button = viewButtons.add (new juce::DrawableButton (viewNames[i], juce::DrawableButton::ImageFitted));
        button->setImages (normal, nullptr, nullptr, nullptr, on);
        button->setClickingTogglesState (true);
        // The index is captured by value because the loop variable is gone by the time of a click.
        // The button has already flipped its own state when this runs, so setView() has only the
        // other buttons to correct.
        button->onClick = [this, i] { setView ((ViewMode) i); };
        addAndMakeVisible (button);
    }
}

void LumenaraSynthUI::toggle (ViewMode mode, bool on)
{
    // Sent without a notification, since a notification would run onClick and re-enter setView().
    viewButtons[(int) mode]->setToggleState (on, juce::dontSendNotification);
}

bool LumenaraSynthUI::isOn (ViewMode mode) const
{
    return viewButtons[(int) mode]->getToggleState();
}

AdBox* LumenaraSynthUI::getOfferCard() const noexcept { return dynamic_cast<AdBox*> (offerCard.getComponent()); }

juce::Component& LumenaraSynthUI::getKeyboardStrip() const noexcept  { return *keyboardContainer; }
juce::Component& LumenaraSynthUI::getFilterStrip() const noexcept    { return *filterContainer; }
juce::Component& LumenaraSynthUI::getEffectsStrip() const noexcept   { return *effectsContainer; }

//==============================================================================
void LumenaraSynthUI::setView (ViewMode mode)
{
    // Turns every section on whichever way the "All" button itself has just flipped.
    if (mode == All)
    {
        for (auto section : { Keys, Controls, Browse, Mods })
            toggle (section, true);
        toggle (Empty, false);
    }
    else if (mode == Empty)
    {
        // Clears the section switches and "All", so only the background, the view buttons and the
        // user strip remain.
        for (auto section : { Keys, Controls, Browse, Mods, All })
            toggle (section, false);
    }
    else
    {
        // A single section was switched, so neither summary button describes the choice any more.
        // The section's own state comes from the click.
        toggle (All, false);
        toggle (Empty, false);
    }

    applyViewState();
}

void LumenaraSynthUI::applyViewState()
{
    // The layout works in fractions of the size: the keys take the bottom fifth, the columns
    // divide at 0.3 W and 0.7 W. A section that is off is parked at the edge as well as hidden.
    const auto keys = isOn (Keys), controls = isOn (Controls), browse = isOn (Browse), mods = isOn (Mods);
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto bounds = [] (juce::Component& c, float x, float y, float w, float h) { c.setBounds ((int) x, (int) y, (int) w, (int) h); };

    if (keys)
        bounds (*keyboardContainer, 0.0f, 0.8f * H, W, H - 0.8f * H);
    else
        keyboardContainer->setTopLeftPosition (0, (int) H);
    keyboardContainer->setVisible (keys);

    // The row fits between the upper area and the keys. At a height of 600 it is 480 - 336 - 10 =
    // 134 high, starting at 346 with the keys shown and at 466 without them, where it reaches the
    // bottom edge.
    const auto modHeight = 0.8f * H - 0.56f * H - 10.0f;
    if (mods)
        bounds (*modRow, 0.0f, keys ? 0.56f * H + 10.0f : H - modHeight, W, modHeight);
    else
        modRow->setTopLeftPosition (0, (int) H);
    modRow->setVisible (mods);

    // At 1000 by 600 the effects start at x 706, are 294 wide and 333 high, which ends them 13
    // pixels above the modulators' top when the keys are shown.
    if (controls)
        bounds (*effectsContainer, 0.7f * W + 6.0f, 0.0f, W - 0.7f * W - 6.0f, 0.56f * H + 10.0f - 13.0f);
    else
        effectsContainer->setTopLeftPosition ((int) W, 0);
    effectsContainer->setVisible (controls);

    // Reads the modulator row's position, so that row must have been placed first. The centre ends
    // at the highest section below it: the modulators, else the keys, else the window's bottom.
    const auto bottom = mods ? (float) modRow->getY() : (keys ? 0.8f * H : H);
    const auto x0 = controls ? 0.3f * W : 0.0f;
    const auto width = controls ? 0.7f * W - 0.3f * W : W;
    const auto h = bottom - 31.0f;

    // The filter and the search share the centre, and the search wins when both are switched on.
    filterContainer->setVisible (controls && ! browse);
    if (controls && ! browse)
        bounds (*filterContainer, x0, 31.0f, width, h);

    searchLayout->setVisible (browse);
    // Starts 6 pixels lower than the filter would and is 6 shorter, so both end at the same line:
    // with the centre's bottom at 346, 37 + 309 = 346. The height is held at zero or more for very
    // small windows.
    if (browse)
        bounds (*searchLayout, x0, 37.0f, width, juce::jmax (0.0f, h - 6.0f));

    // Left of the view buttons, above every section whichever are shown.
    userStrip->setBounds (6, 1, juce::jmax (0, (int) (0.3f * W) - 12), userStripHeight);

    // The buttons stay centred between 0.3 W and 0.7 W, whatever the sections.
    const auto n = viewButtons.size();
    auto x = 0.3f * W + (0.7f * W - 0.3f * W - (float) (buttonStep * n - 2)) * 0.5f;
    for (auto* button : viewButtons)
    {
        // The running position stays fractional and is cut to whole pixels per button, so rounding
        // does not build up along the row.
        button->setBounds ((int) x, buttonTop, buttonSize, buttonSize);
        x += (float) buttonStep;
    }
}

void LumenaraSynthUI::resized()
{
    // The scope fills the view and goes to the back, showing wherever the sections leave room.
    scope->setBounds (getLocalBounds());
    scope->toBack();
    applyViewState();
}

//==============================================================================
void LumenaraSynthUI::buttonClicked (juce::Button* button)
{
    if (button != &polyButton)
        return;

    // The processor takes the new mode first, because the next call reads it back through
    // isPoly().
    processor->setPolyNote (polyButton.getToggleState());
    showWhichControlsApply();
}

void LumenaraSynthUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The source needs no check: the processor is the one broadcaster this view registers with
    // here.
    refreshUI();
}

void LumenaraSynthUI::filterChosen()
{
    // The shape box offers 1 to 7 and has no entry for a restored shape 8: without a valid
    // choice the voices keep the shape (and order) they have.
    auto shape = filterGraph->getShapeBox().getSelectedId();
    if (shape < 1 || shape > 8)
        shape = processor->getFilterType();

    auto order = filterGraph->getOrderBox().getSelectedId();
    // Only 1, 2, 4 and 8 count as orders. Any other value, such as the 0 of a box without a
    // selection, is replaced by the attached filter's current order.
    if (order != 1 && order != 2 && order != 4 && order != 8)
        if (auto* filter = filterGraph->getFilter())
            order = filter->getFilterBand().order.load();

    // Checked again because the fallbacks can fail too: without an attached filter the order may
    // still be 0, and then nothing is rebuilt. With no shape selected, a processor on shape 8 and
    // an order of 4, this calls rebuildFilter (8, 4).
    if (shape >= 1 && shape <= 8 && (order == 1 || order == 2 || order == 4 || order == 8))
        processor->rebuildFilter (shape, order);

    // The new shape can change which parameter the graph's vertical axis drives, so the links are
    // made again.
    refreshUI();
}

void LumenaraSynthUI::attachFilterGraph()
{
    // Attaches once; a graph that has a filter keeps it, which makes the call cheap to repeat on
    // every refresh.
    if (filterGraph->getFilter() != nullptr)
        return;

    if (auto* voice = processor->getLastVoiceTriggered())
        filterGraph->setFilter (&voice->getFilter());
}

void LumenaraSynthUI::refreshUI()
{
    attachFilterGraph();
    // Silent, because a notification would reach buttonClicked() and write the value straight back
    // to the processor.
    polyButton.setToggleState (processor->isPoly(), juce::dontSendNotification);

    // The vertical axis drives the gain for the shapes that use it and show it: the shelves and
    // the second peak.
    auto* gain = processor->getControlParameter (LumenaraSynthAP::filterGainIndex);
    const auto shape = processor->getFilterType();
    const auto gainOn = gain != nullptr && gain->isEnabled();
    // Shape 5 with the gain parameter enabled links the vertical axis to gain; shape 7, or shape 5
    // with gain disabled, links it to resonance.
    const auto drivesGain = gainOn && (shape == 5 || shape == 6 || shape == 8);
    filterGraph->linkXY (processor->getControlParameter (LumenaraSynthAP::filterFreqIndex),
                         processor->getControlParameter (drivesGain ? LumenaraSynthAP::filterGainIndex
                                                                    : LumenaraSynthAP::filterResIndex));

    showWhichControlsApply();
    resized();
}

void LumenaraSynthUI::showWhichControlsApply()
{
    // The bend amount applies outside MPE mode and the portamento speed outside poly mode. Both
    // states are read from the processor, so it must be updated before this runs.
    for (const auto [index, applies] : { std::pair (LumenaraSynthAP::pitchBendAmountIndex, ! processor->isMPEEnabled()),
                                         std::pair (LumenaraSynthAP::portamentoSpeedIndex, ! processor->isPoly()) })
        sliders[index]->setAllowed (applies);
}

juce::String LumenaraSynthUI::getTooltip()
{
    return "Sampler \nthe basic building block of sets, this is a sample player";
}

juce::Component* LumenaraSynthAP::createNativeUI()
{
    return new LumenaraSynthUI (this);
}

//==============================================================================
juce::AudioProcessorEditor* LumenaraSynthAP::createEditor()
{
    if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        // Done before the view is created, as the view reads its icon colours from the
        // look-and-feel once, while it is being built.
        style->buildColors (juce::Colour (0xff4682b4).withBrightness (0.2f));
        style->refreshComponentColors();
    }

    auto* nativeUI = createNativeUI();

    // Each editor that opens tells the service that the product is in use (once per process).
    API_Adaptor_Deleting::sendUsagePing();

    auto* editor = new AP_Editor (nativeUI, this);
    editor->setToolbarVisible (true);

    // The "sfz" button imports an SFZ file as a new preset.
    sfzButton = std::make_unique<juce::TextButton> ("sfz");
    sfzButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    sfzButton->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffa500));
    sfzButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffff8c00));
    sfzButton->setSize (40, 21);
    sfzButton->setVisible (true);
    // Runs on the processor, so the button depends on nothing in the view.
    sfzButton->onClick = [this] { launchSFZChooser(); };
    // The toolbar receives a plain pointer and the processor keeps ownership. Opening another
    // editor assigns a new button and thereby deletes the previous one.
    editor->addToolbarComponent (sfzButton.get());
    // Lays the editor out again now that the toolbar has gained a component.
    editor->resized();

    return editor;
}
