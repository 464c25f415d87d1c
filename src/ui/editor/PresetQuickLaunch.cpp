/*
 * Keeps a row of favourite slots in step with the processor's favourites list. Each button reads
 * its name from the list when built and writes every change straight back, and the strip writes
 * all the names once more when it is destroyed. Layout only decides how many slots show; hidden
 * ones keep their names. An empty name is what marks a slot as free, for clicks and painting
 * alike.
 */
#include "PresetQuickLaunch.h"

#include "ui/style/MonitorArea.h"
#include "ui/style/StyleSheet.h"

PresetQuickLaunch::PresetQuickLaunch (InternalPlugin* p) : processor (p)
{
    jassert (p != nullptr);

    // The buttons are added hidden, and resized() shows those that fit. The processor is
    // dereferenced here, so it must not be null.
    for (int i = 0; i < numSlots; ++i)
        addChildComponent (slots.add (new PresetButton (*processor, i)));
}

PresetQuickLaunch::~PresetQuickLaunch()
{
    // The buttons are still alive here, since members are destroyed after this body. Hidden slots
    // are written as well.
    for (int i = 0; i < numSlots; ++i)
        processor->setFavorite (i, slots[i]->getPresetName());
}

int PresetQuickLaunch::visibleSlotsFor (int width) noexcept
{
    // A width of 399 gives 4 slots, 750 gives 7, and 1000 or more gives all 10.
    return width < 400 ? 4 : juce::jmin (numSlots, width / 100);
}

void PresetQuickLaunch::resized()
{
    const auto n = visibleSlotsFor (getWidth());
    const auto s = (float) (getWidth() - 8) / (float) n;

    for (int i = 0; i < numSlots; ++i)
    {
        slots[i]->setVisible (i < n);
        // Each position is computed from the unrounded step, so rounding errors do not add up. At
        // a width of 450 the step is 110.5 and the slots start at 4, 114, 225 and 335.
        if (i < n)
            slots[i]->setBounds ((int) ((float) i * s + 4.0f), 4, (int) s, getHeight() - 8);
    }
}

void PresetQuickLaunch::paint (juce::Graphics& g)
{
    refreshColors();
    const auto area = getLocalBounds().toFloat();
    g.setColour (findColour (StyleSheet::panelColourId));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (findColour (StyleSheet::raisedPanelColourId));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

//==============================================================================
PresetQuickLaunch::PresetButton::PresetButton (InternalPlugin& p, int slotIndex)
    : processor (p), index (slotIndex), presetName (p.getFavorite (slotIndex))
{
    processor.addListener (this);
    setRepaintsOnMouseActivity (true);
}

PresetQuickLaunch::PresetButton::~PresetButton()
{
    processor.removeListener (this);
}

void PresetQuickLaunch::PresetButton::setPresetName (const juce::String& name)
{
    presetName = name;
    processor.setFavorite (index, name);
    repaint();
}

void PresetQuickLaunch::PresetButton::mouseDown (const juce::MouseEvent& e)
{
    // The free case comes first, so a click on the "+" stores the preset instead of clearing. In a
    // filled slot 110 wide, x from 86 up clears it.
    if (presetName.isEmpty())
        setPresetName (processor.getCurrentPresetName());
    else if (e.x > getWidth() - markWidth)
        setPresetName ({});
    else
        processor.loadPreset (presetName, false);
}

void PresetQuickLaunch::PresetButton::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    juce::WeakReference<PresetButton> self (this);
    // The button may be deleted before the message runs; the weak reference is then null and the
    // repaint is dropped.
    juce::MessageManager::callAsync ([self]
    {
        if (auto* b = self.get())
            b->repaint();
    });
}

void PresetQuickLaunch::PresetButton::paint (juce::Graphics& g)
{
    refreshColors();

    const auto w = getWidth(), h = getHeight();
    const auto filled = presetName.isNotEmpty();
    const auto over = isMouseOver (true);

    auto body = findColour (StyleSheet::raisedPanelColourId);
    if (over)
        body = body.withMultipliedBrightness (1.5f);
    if (filled)
        body = body.withMultipliedBrightness (1.2f);

    g.setColour (body);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) (w - 4), (float) (h - 4), (float) (h / 4));

    // A free slot is never marked as current, even when the current preset's name is empty too.
    const auto current = filled && presetName == processor.getCurrentPresetName();
    g.setColour (findColour (current ? StyleSheet::accentColourId : StyleSheet::textColourId));
    g.drawText (filled ? presetName : juce::String (" - set - "), 10, 4, w - 39, h - 8, juce::Justification::centredLeft, true);

    g.setFont (15.0f);
    auto markColour = juce::Colour (0xffd3d3d3);
    // Uses the same right-hand margin as mouseDown, so the red "x" announces a click that clears
    // the slot.
    if (filled && over && juce::Desktop::getMousePosition().x > getScreenX() + w - markWidth)
        markColour = juce::Colour (0xff8b0000);
    g.setColour (markColour);
    g.drawText (filled ? "x" : "+", (int) ((float) w - 23.0f), (int) ((float) h / 2.0f - 7.5f), 15, 15, juce::Justification::centred, false);

    // A faint sheen lit from the middle of the screen, so neighbouring slots catch it apart.
    const auto c = findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f);
    const auto screenCentre = getScreenBounds().getCentre().toFloat();
    const auto monitorX = findMonitorArea (*this).value_or (getScreenBounds()).toFloat().getCentreX();
    // The angle places the light on the side facing the monitor's middle. A slot centred under it
    // gives pi, which puts the light straight above; a slot further right gets it shifted to the
    // left.
    const auto a = std::atan2 (screenCentre.x - monitorX, -screenCentre.y);
    // For a slot of 110 by 30 this is 18.75, which puts a light straight above 3.75 pixels beyond
    // the top edge.
    const auto r1 = 1.25f * juce::jmin ((float) w / 2.0f, (float) h / 2.0f);
    const auto local = getLocalBounds().toFloat().getCentre();
    const juce::Point<float> centre (local.x + r1 * std::sin (a + juce::MathConstants<float>::pi),
                                     local.y - r1 * std::cos (a + juce::MathConstants<float>::pi));
    const auto r2 = 0.9f * juce::jmax ((float) w / 2.0f, (float) h / 2.0f);

    juce::ColourGradient sheen (c.withAlpha (0.05f), centre, c.withAlpha (0.05f).withBrightness (0.0f).withRotatedHue (0.2f),
                                centre + juce::Point<float> (r2, r2), true);
    // Both stops are fully transparent, leaving a clear ring between the faint glow at the centre
    // and the faint dark tint at the rim.
    sheen.addColour (0.4, c.withAlpha (0.0f).withRotatedHue (0.1f));
    sheen.addColour (0.6, c.withAlpha (0.0f).withRotatedHue (0.15f));
    g.setGradientFill (sheen);
    g.fillAll();
}
