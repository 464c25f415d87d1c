/*
 * Offers the equaliser's bands in a popup menu and draws the focused one as a numbered circle.
 * showPopup() builds a fresh menu from the bands' current state and returns at once; the choice
 * arrives later in myMenuCallback(), which passes it to the processor as the new focus. Nothing is
 * cached in between, so paint() and buildMenu() both ask the processor for the focused band each
 * time.
 */
#include "FilterSelectorCombo.h"

#include "ui/style/StyleSheet.h"

FilterSelectorCombo::FilterSelectorCombo (OmbrelEQAP* eq)
    : VQ_ComboBox ("Filter Select"),
      processor (eq)
{
    setName ("Filter Select");
    setTextWhenNothingSelected ("filter");
    setTooltip ("Band to edit");
}

juce::PopupMenu FilterSelectorCombo::buildMenu() const
{
    // Shapes 1 to 6 have icons of their own; both peaks share one.
    const juce::DrawablePath StyleSheet::* icons[] { &StyleSheet::lowPassIcon, &StyleSheet::highPassIcon, &StyleSheet::bandPassIcon,
                                                     &StyleSheet::notchIcon, &StyleSheet::lowShelfIcon, &StyleSheet::highShelfIcon,
                                                     &StyleSheet::peakIcon, &StyleSheet::peakIcon };
    // Under another look and feel this is null, and the menu then shows numbers without icons.
    auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel());

    juce::PopupMenu menu;
    for (int k = 0; k < OmbrelEQAP::numBands; ++k)
    {
        const auto& band = processor->getBand (k);
        auto colour = band.colour;
        if (! band.enabled)
            colour = colour.withMultipliedSaturation (0.05f);

        juce::PopupMenu::Item item (juce::String (k + 1));
        // Ids are the band index plus one because a menu reports 0 when it is dismissed; band 0 is
        // therefore id 1.
        item.setID (k + 1).setColour (colour).setTicked (k == processor->getFocusedBand());

        if (style != nullptr)
        {
            auto icon = std::make_unique<juce::DrawablePath>();
            // Types count from 1 and the table from 0: type 8 takes entry 7, the second peakIcon.
            // The type passes through validFilterType() first because it is used as an array
            // index.
            icon->setPath ((style->*icons[FilterBand::validFilterType (band.filterType) - 1]).getPath());
            icon->setStrokeFill (colour);
            icon->setStrokeThickness (1.5f);
            icon->setFill (colour.withMultipliedAlpha (0.2f));
            item.setImage (std::move (icon));
        }

        menu.addItem (std::move (item));
    }

    return menu;
}

void FilterSelectorCombo::myMenuCallback (int result)
{
    if (result != 0)
        processor->focusBand (result - 1);

    // This runs for a dismissed menu too: ComboBox remembers that its popup is open, and
    // hidePopup() clears that mark so that the next click can open it again.
    hidePopup();
    repaint();
}

void FilterSelectorCombo::showPopup()
{
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                               [safe = juce::Component::SafePointer<FilterSelectorCombo> (this)] (int result)
                               {
                                   // The menu is asynchronous, so the picker may be deleted while
                                   // it is open; the SafePointer is then null and the choice is
                                   // dropped.
                                   if (safe != nullptr)
                                       safe->myMenuCallback (result);
                               });
}

void FilterSelectorCombo::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ComboBox::backgroundColourId));

    const auto k = processor->getFocusedBand();
    const auto area = getLocalBounds().toFloat();
    // The text scales with the box up to 14: a height of 15 gives 10.5, and from 20 upwards the
    // limit holds.
    g.setFont (juce::jmin (14.0f, area.getHeight() * 0.7f));

    if (! juce::isPositiveAndBelow (k, OmbrelEQAP::numBands))
    {
        g.setColour (juce::Colours::grey);
        g.drawText (getTextWhenNothingSelected(), area, juce::Justification::centred, false);
        return;
    }

    const auto c = processor->getBand (k).colour;
    // The inset leaves room for the outline, which is centred on the ellipse's edge and reaches
    // 0.75 pixels beyond it.
    const auto circle = area.reduced (2.0f);
    g.setColour (c.withAlpha (0.3f));
    g.fillEllipse (circle);
    g.setColour (c);
    g.drawEllipse (circle, 1.5f);
    g.drawText (juce::String (k + 1), area, juce::Justification::centred, false);
}
