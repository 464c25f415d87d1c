/*
 * Builds a parameter's context menu and carries out the item chosen from it. addItems encodes each
 * choice as an item id, a fixed one or a base plus a value, and handleResult decodes it, so the
 * two must change together. The control passed along supplies the icons through its StyleSheet
 * and, for the mod mixer, the editor it sits in.
 */
#include "ParameterMenu.h"

#include "DisplayAvailability.h"
#include "StyleSheet.h"
#include "framework/MidiLearner.h"
#include "framework/Q_Functions.h"
#include "ui/style/EditorShell.h"

// The pointer to member lets the caller name the icon without having the style sheet. Under
// another look-and-feel the result is null and the submenu goes without an icon.
std::unique_ptr<juce::Drawable> ParameterMenu::iconCopy (const juce::Component& c, juce::DrawablePath StyleSheet::* icon)
{
    if (auto* style = dynamic_cast<StyleSheet*> (&c.getLookAndFeel()))
        return (style->*icon).createCopy();
    return nullptr;
}

std::unique_ptr<CustomMenuItem> ParameterMenu::iconRow (const juce::Component& c, juce::DrawablePath StyleSheet::* icon,
                                                        const juce::String& text, bool ticked)
{
    const auto* style = dynamic_cast<StyleSheet*> (&c.getLookAndFeel());
    const juce::DrawablePath none;
    return std::make_unique<CustomMenuItem> (style != nullptr ? &(style->*icon) : &none, text, ticked ? 1 : 0);
}

juce::PopupMenu ParameterMenu::build (MidiParam& p, const juce::Component& c)
{
    juce::PopupMenu menu;
    addItems (menu, p, c);
    return menu;
}

// Appends to whatever the menu already holds, and adds nothing when no parameter is bound.
void ParameterMenu::addItems (juce::PopupMenu& menu, MidiParam& p, const juce::Component& c)
{
    static const char* const keyNames[] = { "C ", "C#", "D ", "Eb", "E ", "F ", "F#", "G ", "Ab", "A ", "Bb", "B " };

    if (p.getParam() == nullptr)
        return;

    auto& v = *p.getParam();

    juce::PopupMenu learn;
    learn.addItem (MidiLearner::addTriggerItem, "Add Midi Trigger");
    learn.addItem (MidiLearner::clearShortcutsItem, "Clear Shortcuts");
    const auto triggers = p.getMapEntries();
    if (! triggers.empty())
    {
        learn.addSectionHeader ("Mapped:");
        // Lists the triggers from last to first, but the id keeps the index: three triggers appear
        // as base + 2, base + 1, base + 0.
        for (int i = (int) triggers.size(); --i >= 0;)
            learn.addItem (learnedTriggerIdBase + i, triggers[(size_t) i].message.getDescription());
    }
    menu.addSubMenu ("Midi Learn", learn, true, iconCopy (c, &StyleSheet::midiIcon));

    const auto beat = v.getQProps (QuantizeBeat).available;
    const auto pitch = v.getQProps (QuantizePitch);

    // The title names the kind of quantisation only when both kinds are offered; one alone is just
    // "Quantization".
    if (beat)
        menu.addSubMenu (pitch.available ? "Beat Quantization" : "Quantization",
                         Q_Functions::getMenu (v.getBeatQuant(), false), true, iconCopy (c, &StyleSheet::gridIcon));

    if (pitch.available)
    {
        menu.addSubMenu (beat ? "Pitch Quantization" : "Quantization",
                         Q_Functions::getMenu (v.getPitchQuant(), true), true, iconCopy (c, &StyleSheet::gridIcon));

        if (pitch.keySelectable)
        {
            juce::PopupMenu keys;
            // The key number is the offset from the id base, so Eb is base + 3; handleResult
            // subtracts the base again.
            for (int k = 0; k < 12; ++k)
                keys.addColouredItem (QuantKeys::menuIdBase + k, keyNames[k], juce::Colours::lightblue.withRotatedHue (0.02f * (float) k),
                                      true, v.getQKey() == k);
            menu.addSubMenu ("Base Key", keys);
        }
    }

    menu.addCustomItem (mixModsItemId, iconRow (c, &StyleSheet::automationIcon, "Mix Mods"), nullptr, "Mods");

    // Both forms carry the same id, so handleResult needs a single branch for them.
    if (p.getName (10).equalsIgnoreCase ("Crossfade"))
        menu.addItem (invertItemId, "Hamster Style (inverted)", true, p.isOrientationInverted());
    else
        menu.addCustomItem (invertItemId, iconRow (c, &StyleSheet::swapIcon, "Invert", p.isOrientationInverted()), nullptr, "Invert");
}

bool ParameterMenu::handleResult (int result, MidiParam& p, juce::Component& from)
{
    // A popup menu dismissed without a choice returns 0.
    if (result < 1)
        return false;

    // The first match wins. Each quantisation kind claims 10000 ids from its base, so the invert
    // and mod mixer ids, tested after them, must lie outside those ranges. The key offset is
    // folded into 0 to 11: an offset of 14 would select key 2.
    if (result == MidiLearner::clearShortcutsItem)
        p.clearMap();
    else if (result == MidiLearner::addTriggerItem)
        p.mapNextMidi();
    else if (result >= BeatQuantizations::menuIdBase && result < BeatQuantizations::menuIdBase + 10000)
        p.setBeatQuant (result - BeatQuantizations::menuIdBase);
    else if (result >= MusicalScales::menuIdBase && result < MusicalScales::menuIdBase + 10000)
        p.setPitchQuant (result - MusicalScales::menuIdBase);
    else if (result >= QuantKeys::menuIdBase && result < QuantKeys::menuIdBase + 10000)
        p.setQKey ((result - QuantKeys::menuIdBase) % 12);
    else if (result == invertItemId)
        p.setInverted (! p.isInverted());
    else if (result == mixModsItemId)
        openModMixer (p, from);
    else
        return false;

    // Says that the id was recognised, not that something changed: it is also true when
    // openModMixer found no editor and opened nothing.
    return true;
}

juce::Component* ParameterMenu::openModMixer (MidiParam& p, juce::Component& from)
{
    // The mixer works on the parameter of the editor the control sits in; a control outside
    // an editor has none.
    auto* shell = from.findParentComponentOfClass<EditorShell>();
    // The shell is searched among the control's parents, so the control must already be placed in
    // the editor when this runs.
    if (shell == nullptr || ! isDisplayAvailable())
        return nullptr;

    return shell->openModMixer (p, from);
}
