// The synthesizer's modulation views on the real synthesizer: a modulator linked from the row
// to "Filter Freq" is part of the state the host saves, and comes back with it; the "Mods"
// panel's chooser names every one of its parameters whole and tells its two envelopes apart.

#include "ModUITestSupport.h"

#include "framework/ChainTestSupport.h"
#include "synth/LumenaraSynthAP.h"
#include "ui/modulation/AutoModLayout.h"
#include "ui/modulation/ModRow.h"
#include "ui/style/VQ_Slider.h"

namespace synthModulationTest
{
using namespace lumenara::test;

using SynthModulation = ModUITest;

namespace
{
    /** The characters a caption's name shows when drawn as the chooser draws it: on at most
        two lines of the given width, cut with an ellipsis when it does not fit. */
    juce::String shownOnTwoLines (const juce::String& name, int width)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (ParamChooser::nameFont(), name, 0.0f, 0.0f, (float) width, 100.0f,
                              juce::Justification::centred, 2, 1.0f);
        juce::String shown;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            shown += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
        return shown.removeCharacters (" ");
    }

    /** The rows of an area of a picture that hold ink: pixels a third of the way or more from
        the background's brightness to the text's. */
    std::vector<bool> inkRows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, juce::Colour text)
    {
        const auto b = background.getPerceivedBrightness(), t = text.getPerceivedBrightness();
        std::vector<bool> rows ((size_t) image.getHeight(), false);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (std::abs (image.getPixelAt (x, y).getPerceivedBrightness() - b) > std::abs (t - b) / 3.0f)
                    rows[(size_t) y] = true;
        return rows;
    }
}

TEST_F (SynthModulation, AnLfoLinkedFromTheRowToFilterFreqIsSavedWithTheState)
{
    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
    auto synth = std::make_unique<LumenaraSynthAP>();
    ASSERT_TRUE (waitUntilLoaded (*synth));

    auto lfo = synth->addMod (AutoMod::LFO);
    ASSERT_NE (lfo, nullptr);

    ModRow row (synth.get());
    row.setSize (950, 200);
    row.rebuildEditors();

    ModRow::ModContainer* container = nullptr;
    for (int i = 0; i < row.getNumContainers(); ++i)
        if (row.getContainer (i)->mod == lfo)
            container = row.getContainer (i);
    ASSERT_NE (container, nullptr);

    auto& filterFreq = *synth->getControlParameter (LumenaraSynthAP::filterFreqIndex);
    ASSERT_EQ (filterFreq.getName (20), "Filter Freq");
    VQ_Slider knob (&filterFreq);

    container->linkButton.setToggleState (true, juce::sendNotificationSync);
    container->mouseDown (pressOn (knob, { 3.0f, 3.0f }));
    EXPECT_FALSE (shared->linkMode);

    int slot = -1;
    for (int i = 0; i < synth->getNumMods(); ++i)
        if (synth->getMod (i) == lfo)
            slot = i;
    ASSERT_GE (slot, 0);
    EXPECT_FLOAT_EQ (filterFreq.getParam()->getModScalar (slot), 1.0f);

    const auto state = stateOf (*synth);
    auto other = std::make_unique<LumenaraSynthAP>();
    ASSERT_TRUE (waitUntilLoaded (*other));
    restoreState (*other, state);

    ASSERT_GT (other->getNumMods(), slot);
    EXPECT_EQ (other->getMod (slot)->getType(), AutoMod::LFO);
    EXPECT_FLOAT_EQ (other->getControlParameter (LumenaraSynthAP::filterFreqIndex)->getParam()->getModScalar (slot), 1.0f);
}

TEST_F (SynthModulation, TheModsPanelNamesEveryParameterWholeAndTellsTheTwoEnvelopesApart)
{
    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
    auto synth = std::make_unique<LumenaraSynthAP>();
    ASSERT_TRUE (waitUntilLoaded (*synth));

    AutoModLayout panel (synth.get(), LumenaraSynthAP::filterEnvAttackIndex);   // 430 x 210
    panel.rebuildEditors();
    auto& chooser = panel.getParamChooser();
    ASSERT_EQ (chooser.getSelectedId(), LumenaraSynthAP::filterEnvAttackIndex + 1);

    // The list: every parameter once, the envelopes' controls under their groups' headings.
    juce::String heading;
    std::map<juce::String, juce::StringArray> under;
    int items = 0;
    for (juce::PopupMenu::MenuItemIterator it (*chooser.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            heading = item.text;
        else if (item.isSeparator)
            heading = {};
        else if (item.itemID != 0)
        {
            EXPECT_EQ (item.itemID, ++items);
            EXPECT_FALSE (under[heading].contains (item.text)) << heading << ": " << item.text << " twice";
            under[heading].add (item.text);
        }
    }
    EXPECT_EQ (items, synth->getNumParams());
    for (auto* name : { "Attack", "Decay", "Sustain", "Release", "Attack Slope", "Decay Slope", "Release Slope" })
    {
        EXPECT_TRUE (under["Gain Envelope"].contains (name)) << name;
        EXPECT_TRUE (under["Filter Envelope"].contains (name)) << name;
    }

    // The box: every caption whole, a shared name under its group.
    const auto area = chooser.getTextArea();
    for (int i = 0; i < synth->getNumParams(); ++i)
    {
        const auto* caption = chooser.getCaption (i);
        ASSERT_NE (caption, nullptr) << i;
        EXPECT_EQ (shownOnTwoLines (caption->name, area.getWidth()), caption->name.removeCharacters (" ")) << caption->name;
        EXPECT_LE (ParamChooser::groupFont().getStringWidthFloat (caption->group), (float) area.getWidth()) << caption->group;
    }
    EXPECT_EQ (chooser.getCaption (LumenaraSynthAP::attackIndex)->group, "Gain Envelope");
    EXPECT_EQ (chooser.getCaption (LumenaraSynthAP::filterEnvAttackIndex)->group, "Filter Envelope");
    EXPECT_EQ (chooser.getCaption (LumenaraSynthAP::filterEnvAttackIndex)->name, "Attack");
    EXPECT_TRUE (chooser.getCaption (LumenaraSynthAP::volumeIndex)->group.isEmpty());
    EXPECT_TRUE (chooser.getCaption (LumenaraSynthAP::filterFreqIndex)->group.isEmpty());

    // The column makes room for it beside the modulator's editor.
    EXPECT_LE (panel.getEditor (0)->getRight(), chooser.getX());
    EXPECT_LE (chooser.getRight(), panel.getWidth());
    EXPECT_LE (chooser.getBottom(), panel.getAmountSlider().getY());

    // Drawn: the group's line over the name's, each with its ink.
    const auto image = snapshot (chooser);
    const auto background = image.getPixelAt (area.getX() + 1, area.getCentreY());   // left of the centred text
    const auto rows = inkRows (image, area, background, chooser.findColour (juce::ComboBox::textColourId));
    const auto middle = area.getCentreY();
    EXPECT_NE (std::find (rows.begin(), rows.begin() + middle, true), rows.begin() + middle) << "no group line";
    EXPECT_NE (std::find (rows.begin() + middle, rows.end(), true), rows.end()) << "no name line";
}

} // namespace synthModulationTest
