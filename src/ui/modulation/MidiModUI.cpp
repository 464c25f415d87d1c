#include "MidiModUI.h"

#include "ui/style/StyleSheet.h"

namespace
{
    std::unique_ptr<juce::DrawablePath> sourceIcon (int type, juce::Colour fill)
    {
        auto icon = std::make_unique<juce::DrawablePath>();
        if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        {
            juce::DrawablePath* icons[] = { &style->velocityIcon, &style->aftertouchIcon, &style->mpeXIcon,
                                            &style->mpeYIcon,     &style->noteIcon,       &style->releaseIcon };
            icon->setPath (icons[type]->getPath());
        }
        icon->setFill (fill);
        return icon;
    }
}

MidiMod* MidiModUI::firstOf (MidiMod::ModList* mods, MidiMod* fallback)
{
    if (mods != nullptr)
        if (auto* first = dynamic_cast<MidiMod*> (mods->getFirst().get()))
            return first;
    return fallback;
}

MidiModUI::MidiModUI (MidiMod::ModList* mods, MidiMod* fallback)
    : AutoModUI (firstOf (mods, fallback)),
      selected (firstOf (mods, fallback)),
      editor (selected != nullptr ? &selected->curve : nullptr),
      modList (mods)
{
    addAndMakeVisible (editor);

    const auto& names = MidiMod::getTypeNames();
    for (int i = 0; i < MidiMod::numMidiTypes; ++i)
    {
        auto* button = buttons.add (new juce::DrawableButton (names[i], juce::DrawableButton::ImageFitted));
        const auto off = sourceIcon (i, juce::Colours::white.withAlpha (0.6f));
        const auto on = sourceIcon (i, juce::Colours::powderblue);
        button->setImages (off.get(), nullptr, nullptr, nullptr, on.get());
        button->setClickingTogglesState (true);
        button->setTooltip (names[i] + " Modulation Source");
        button->onClick = [this, i] { selectSource (i); };
        addAndMakeVisible (button);
    }

    updateButtonStates();
}

void MidiModUI::selectSource (int index)
{
    MidiMod* chosen = nullptr;
    if (modList != nullptr)
        chosen = dynamic_cast<MidiMod*> (modList->getObjectPointer (index));

    if (chosen != nullptr)
    {
        selected = chosen;
        mod = chosen;
        editor.setCurve (&chosen->curve);
    }

    updateButtonStates();
}

void MidiModUI::updateButtonStates()
{
    const auto type = selected != nullptr ? selected->midiType.load() : -1;
    for (int j = 0; j < buttons.size(); ++j)
        buttons[j]->setToggleState (j == type, juce::dontSendNotification);
}

void MidiModUI::resized()
{
    const auto b = getLocalBounds();
    const auto x = b.getX(), y = b.getY();
    const auto W = juce::jmax (b.getWidth() - 4, 0), H = juce::jmax (b.getHeight() - 4, 0);
    const auto s = H / 6, c = juce::jmin (W, s);

    for (int k = 0; k < buttons.size(); ++k)
        buttons[k]->setBounds (x + 4, y + 4 + k * s, juce::jmax (c - 4, 0), juce::jmax (s - 4, 0));

    editor.setBounds (x + c + 6, y + 6, juce::jmax (W - c - 8, 0), juce::jmax (b.getHeight() - 12, 0));
}

juce::Component* MidiMod::getEditor()
{
    return new MidiModUI (modList, this);
}
