/*
 * Paints two styles of section header, both with the title in upper-case italics. One goes through
 * the style sheet's kept pictures when its area allows it; the other is drawn directly each time.
 */
#include "SectionHeader.h"

#include "StyleSheet.h"

namespace SectionHeaderDetail
{
    // The limit keeps the later casts to int exact and in range. It also turns away infinity,
    // which equals its own floor; NaN already fails the first test.
    bool isWhole (float v) noexcept
    {
        return v == std::floor (v) && std::abs (v) < 1.0e6f;
    }
}

void paintHeader2 (juce::Graphics& g, juce::Component* c, const juce::String& title, juce::Rectangle<float> area)
{
    if (c == nullptr || area.isEmpty())
        return;

    const auto raised = c->findColour (StyleSheet::raisedPanelColourId);
    const auto panel = c->findColour (StyleSheet::panelColourId);
    const auto titleColour = c->findColour (StyleSheet::textToAccent25ColourId);
    const auto line = c->findColour (StyleSheet::textColourId).withAlpha (0.5f);

    const auto paintOver = [&] (juce::Graphics& hg, juce::Rectangle<float> r)
    {
        // The gradient is radial, from the middle of the top edge out to the top left corner, so a
        // header 200 wide reaches the panel colour 100 pixels from that middle.
        hg.setGradientFill (juce::ColourGradient (raised, r.getCentreX(), r.getY(), panel, r.getX(), r.getY(), true));
        hg.fillRect (r);

        hg.setColour (titleColour);
        hg.setFont (juce::Font (10.0f, juce::Font::italic));
        hg.drawText (title.toUpperCase(), r, juce::Justification::centred, true);

        hg.setColour (line);
        hg.drawHorizontalLine ((int) r.getBottom() - 1, r.getX(), r.getRight());
    };

    // Editors paint their headers on every frame of their live views: a header on whole pixels
    // is laid from a picture kept by the style sheet.
    using SectionHeaderDetail::isWhole;
    auto* sheet = dynamic_cast<StyleSheet*> (&c->getLookAndFeel());
    // Under another look-and-feel there is no store to draw from, and a fractional area would lose
    // its offset in the int casts below, so both cases paint directly.
    if (sheet == nullptr || ! (isWhole (area.getX()) && isWhole (area.getY()) && isWhole (area.getWidth()) && isWhole (area.getHeight())))
    {
        paintOver (g, area);
        return;
    }

    FrameDigest key;
    // Whatever paintOver reads must be in this key or in the size passed with it, or a stale
    // picture could be laid. The position is left out because the picture is painted from its own
    // origin, so equal headers in different places share a key.
    key.add (KeptPictures::sectionHeader).add (title).add (raised).add (panel).add (titleColour).add (line);
    const auto w = (int) area.getWidth(), h = (int) area.getHeight();
    // The gradient covers the whole picture, so it is opaque exactly when both of its colours are.
    sheet->getKeptPictures().draw (g, area.getPosition().toInt(), key.value(), w, h, raised.isOpaque() && panel.isOpaque(),
                                   [&] (juce::Graphics& hg) { paintOver (hg, { 0.0f, 0.0f, (float) w, (float) h }); });
}

void paintHeader (juce::Graphics& g, const juce::Component& c, const juce::String& title, juce::Rectangle<float> area)
{
    g.setColour (c.findColour (StyleSheet::paleAccentTextColourId));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (c.findColour (StyleSheet::lightAccentTextColourId));
    g.setFont (juce::Font (10.0f, juce::Font::italic));
    // The text is inset by 10 on each side; an area narrower than 20 gives a width of 0 instead of
    // a negative one.
    g.drawText (title.toUpperCase(), juce::Rectangle<float> (area.getX() + 10.0f, area.getY(), juce::jmax (area.getWidth() - 20.0f, 0.0f),
                                                             juce::jmax (area.getHeight(), 0.0f)),
                juce::Justification::centred, false);
}
