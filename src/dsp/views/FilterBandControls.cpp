/*
 * Keeps a row of buttons, boxes and knobs tied to whichever band the equaliser has focused. The
 * button and box handlers look the band up through editedBand(), write the new value into it, and
 * end in refreshUI(), which copies the band's state back into the controls. refreshUI() compares a
 * snapshot with the last one and stops when they match, so it can be called often. Buttons and
 * boxes are set there without notification, which keeps a refresh from running the handlers. The
 * knobs have no handler here: they are bound to the processor's parameters.
 */
#include "FilterBandControls.h"

#include "ui/style/StyleSheet.h"

namespace FilterBandControlsDetail
{
    // The shapes offered, with their icons; shape 7 (the first peak) is not offered, 8 is.
    constexpr std::pair<int, juce::DrawablePath StyleSheet::*> shapes[] {
        { FilterBand::lowPass, &StyleSheet::lowPassIcon },   { FilterBand::highPass, &StyleSheet::highPassIcon },
        { FilterBand::bandPass, &StyleSheet::bandPassIcon }, { FilterBand::notch, &StyleSheet::notchIcon },
        { FilterBand::lowShelf, &StyleSheet::lowShelfIcon }, { FilterBand::highShelf, &StyleSheet::highShelfIcon },
        { FilterBand::peakAlt, &StyleSheet::peakIcon }
    };
}

// The knobs start on band 0's parameters because they need some parameter to be built with; the
// refreshUI() at the end of the constructor rebinds them if another band is focused.
FilterBandControls::FilterBandControls (OmbrelEQAP* eq)
    : processor (eq),
      freqSlider (eq->getControlParameter (OmbrelEQAP::freqIndex (0))),
      gainSlider (eq->getControlParameter (OmbrelEQAP::gainIndex (0))),
      qSlider (eq->getControlParameter (OmbrelEQAP::qIndex (0)))
{
    using namespace FilterBandControlsDetail;

    setRepaintsOnMouseActivity (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);

    for (auto [slider, name] : { std::pair { &freqSlider, "Freq" }, std::pair { &gainSlider, "Gain" }, std::pair { &qSlider, "Q" } })
    {
        slider->setName (name);
        slider->refreshLabel();
        addAndMakeVisible (slider);
    }

    auto* style = StyleSheet::getDefault();
    if (style != nullptr)
        enableButton.setImages (&style->powerIcon, nullptr, nullptr, nullptr, &style->powerOnIcon);

    enableButton.setClickingTogglesState (true);
    enableButton.setTooltip ("Band on/off");
    enableButton.onClick = [this]
    {
        // The band is looked up at each click, since the focus may have moved since the handler
        // was installed.
        if (auto* band = editedBand())
        {
            // The flag is written first: moveFilter() is given only the band's index, so the new
            // state has to be in the band by then.
            band->enabled = enableButton.getToggleState();
            processor->moveFilter (processor->getFocusedBand());
            recomputeResponses();
        }
        refreshUI();
    };

    // The item ids are the filter types themselves, so handler and refresh need no mapping.
    // Without a style sheet the items get empty icons but keep their ids, and selection still
    // works.
    for (const auto& [id, icon] : shapes)
        shapeBox.addIconItem (style != nullptr ? style->*icon : juce::DrawablePath(), id);

    shapeBox.onChange = [this]
    {
        // Id 0 is the combo box's "nothing selected" and no filter type, so it must not reach the
        // band.
        if (auto* band = editedBand(); band != nullptr && shapeBox.getSelectedId() != 0)
        {
            band->filterType = shapeBox.getSelectedId();
            processor->moveFilter (processor->getFocusedBand());
        }
        refreshUI();
    };

    // The id of an item is its number of stages at 12 dB/Oct each: id 4 gives 4 x 12 = 48 dB/Oct.
    // The band's order holds this same number.
    for (auto [text, stages] : { std::pair { "12 dB/Oct", 1 }, std::pair { "24 dB/Oct", 2 }, std::pair { "48 dB/Oct", 4 },
                                 std::pair { "96 dB/Oct", 8 } })
        orderBox.addItem (text, stages);

    orderBox.setTooltip ("Slope");
    orderBox.onChange = [this]
    {
        if (auto* band = editedBand(); band != nullptr && orderBox.getSelectedId() != 0)
        {
            band->order = orderBox.getSelectedId();
            processor->rebuildFilter (processor->getFocusedBand());
        }
        refreshUI();
    };

    leftButton.setTooltip ("Filter the left channel");
    rightButton.setTooltip ("Filter the right channel");
    removeButton.setTooltip ("Remove the band");

    for (auto* b : { &leftButton, &rightButton })
        b->setClickingTogglesState (true);

    leftButton.onClick = [this] { if (auto* band = editedBand()) band->use_L = leftButton.getToggleState(); refreshUI(); };
    rightButton.onClick = [this] { if (auto* band = editedBand()) band->use_R = rightButton.getToggleState(); refreshUI(); };
    removeButton.onClick = [this]
    {
        if (auto* band = editedBand())
        {
            // Only this flag is cleared here; the shape, slope and channel switches keep their
            // values in the band.
            band->set = false;
            recomputeResponses();
        }
        refreshUI();
    };

    // The two switches are drawn as one joined pair, which relies on resized() placing them
    // without a gap.
    leftButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    rightButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    // The casts give the braced list a single element type; without them the loop could not deduce
    // one from the different control classes.
    for (juce::Component* c : { (juce::Component*) &enableButton, (juce::Component*) &shapeBox, (juce::Component*) &orderBox,
                                (juce::Component*) &leftButton, (juce::Component*) &rightButton, (juce::Component*) &removeButton })
        addAndMakeVisible (c);

    refreshUI();
    processor->addChangeListener (this);
}

FilterBandControls::~FilterBandControls()
{
    // The broadcaster keeps a plain pointer to its listener, so it has to be taken back before the
    // strip is gone.
    processor->removeChangeListener (this);
}

// An index outside 0 to numBands - 1 means that no band is being edited. Callers must test for
// null and should not store the pointer, as the focus can change between calls.
FilterBand* FilterBandControls::editedBand() const noexcept
{
    const auto k = processor->getFocusedBand();
    return juce::isPositiveAndBelow (k, OmbrelEQAP::numBands) ? &processor->getBand (k) : nullptr;
}

void FilterBandControls::recomputeResponses()
{
    // A strip that has not been laid out has width 0, so at least 1 is passed.
    processor->refreshResponseCurves (juce::jmax (1, getWidth()));
}

//==============================================================================
void FilterBandControls::refreshUI()
{
    const auto k = processor->getFocusedBand();

    // Owners call this on every change message of the equaliser, which comes at the response
    // graph's frame rate: only a change of what the strip shows is worth a repaint.
    Shown now { -1 };
    // The snapshot covers what decides the look of the strip, including the gain parameter's
    // switch, which can change while the band stays the same. Whatever else the strip comes to
    // show has to be added to Shown as well, or a change of it alone will stop at the comparison
    // below. With no band, index -1 differs from the -2 of a fresh Shown, so the first refresh
    // always goes through.
    if (const auto* band = editedBand())
        now = { k, band->enabled.load(), band->use_L.load(), band->use_R.load(), band->filterType.load(), band->order.load(),
                processor->getControlParameter (OmbrelEQAP::gainIndex (k))->isEnabled() };

    if (now == shown)
        return;

    shown = now;

    // Without a band to edit, nothing here may change one. The knobs follow their
    // parameters' own switches, so the strip stops taking the mouse as well.
    const auto editing = editedBand() != nullptr;
    setInterceptsMouseClicks (editing, editing);
    for (auto* c : getChildren())
        c->setEnabled (editing);

    if (auto* band = editedBand())
    {
        const auto c = band->colour;

        enableButton.setColour (juce::TextButton::buttonColourId, c.withMultipliedBrightness (0.5f));
        enableButton.setColour (juce::TextButton::buttonOnColourId, c);
        // Brightness saturates at full, so a colour of brightness 0.3 gives 0.75 and one of 0.4 or
        // more gives the brightest shade.
        enableButton.setColour (juce::TextButton::textColourOnId, c.withMultipliedBrightness (2.5f));
        enableButton.setColour (juce::TextButton::textColourOffId, c);
        enableButton.setToggleState (band->enabled.load(), juce::dontSendNotification);

        auto* gain = processor->getControlParameter (OmbrelEQAP::gainIndex (k));
        for (auto [slider, index] : { std::pair { &freqSlider, OmbrelEQAP::freqIndex (k) }, std::pair { &gainSlider, OmbrelEQAP::gainIndex (k) },
                                      std::pair { &qSlider, OmbrelEQAP::qIndex (k) } })
            if (slider->getMidiParam() != processor->getControlParameter (index))
                slider->setMidiParam (processor->getControlParameter (index), false);

        for (auto [button, on] : { std::pair { &leftButton, band->use_L.load() }, std::pair { &rightButton, band->use_R.load() } })
        {
            button->setColour (juce::TextButton::buttonColourId, c.withMultipliedBrightness (0.5f));
            button->setColour (juce::TextButton::buttonOnColourId, c.withMultipliedBrightness (0.9f));
            button->setColour (juce::TextButton::textColourOnId, c.withMultipliedBrightness (2.5f));
            button->setColour (juce::TextButton::textColourOffId, c);
            button->setToggleState (on, juce::dontSendNotification);
        }

        // The boxes show the band; a shape or slope they do not offer leaves them empty.
        shapeBox.setSelectedId (band->filterType.load(), juce::dontSendNotification);
        shapeBox.repaint();
        orderBox.setSelectedId (band->order.load(), juce::dontSendNotification);

        // A new seed makes the knobs take the new shades from the strip.
        setColour (StyleSheet::seedColourId, c);
        setColour (StyleSheet::backgroundColourId, c.withMultipliedBrightness (0.25f));
        setColour (StyleSheet::raisedPanelColourId, c.withMultipliedBrightness (0.7f));
        setColour (StyleSheet::panelColourId, c.withMultipliedBrightness (0.5f));

        gainSlider.setVisible (gain->isEnabled());
    }

    // Showing or hiding the gain knob does not lay out its parent, so the layout is run by hand;
    // it reads the visibility set just above.
    resized();
    repaint();
}

//==============================================================================
void FilterBandControls::paint (juce::Graphics& g)
{
    const auto* band = editedBand();
    // Brightness is set and not scaled, so dark and light band colours give equally bright strips
    // that differ in hue and saturation.
    g.fillAll ((band != nullptr ? band->colour : juce::Colours::darkgrey).withBrightness (0.5f).withAlpha (0.5f));
}

void FilterBandControls::resized()
{
    const auto h = getHeight();
    // The row keeps 4 pixels above and below until the height falls under 25; from there the
    // controls stay 17 high and the margin shrinks.
    const auto s = juce::jmax (h - 8, 17);
    const auto m = (h - s) / 2;

    enableButton.setBounds (m, m, s, s);
    shapeBox.setBounds (enableButton.getRight(), m, 2 * s, s);
    orderBox.setBounds (shapeBox.getRight(), m, 75, s);

    const auto withGain = gainSlider.isVisible();
    // The knobs share what the fixed controls leave. The margins counted are one before each knob,
    // before "L", before "X" and at the right edge: 6 with gain, 5 without. For 600 x 33, s is 25,
    // m is 4 and the slope box ends at 154, so each of three knobs gets (600 - 154 - 24 - 75) / 3
    // = 115 pixels, and two get 175.
    const auto f = withGain ? (getWidth() - orderBox.getRight() - 6 * m - 3 * s) / 3
                            : (getWidth() - orderBox.getRight() - 5 * m - 3 * s) / 2;

    auto x = orderBox.getRight();
    for (auto* slider : { &freqSlider, &gainSlider, &qSlider })
    {
        if (slider == &gainSlider && ! withGain)
            continue;

        slider->setBounds (x + m, m, f, s);
        x = slider->getRight();
    }

    leftButton.setBounds (x + m, m, s, s);
    rightButton.setBounds (leftButton.getRight(), m, s, s);
    removeButton.setBounds (rightButton.getRight() + m, m, s, s);
}
