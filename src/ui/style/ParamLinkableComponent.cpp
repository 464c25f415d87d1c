/*
 * Builds the menu of parameters a control can be linked to, ticking the one it is linked to now.
 * When the parameter array is also an audio processor, the items come from its host parameters;
 * otherwise from the names of the MidiParams themselves.
 */
#include "ParamLinkableComponent.h"

#include "StyleSheet.h"

juce::PopupMenu ParamLinkableComponent::getParamMenu (MidiParam* current) const
{
    juce::PopupMenu menu;

    if (linkedParams == nullptr)
        return menu;

    // A processor names its items by its host parameters, grouped and tinted per group.
    auto* processor = dynamic_cast<juce::AudioProcessor*> (linkedParams);
    const auto& hostParams = processor != nullptr ? processor->getParameters() : juce::Array<juce::AudioProcessorParameter*>();

    int headers = 0;
    juce::String previousGroup;

    for (int i = 0; i < linkedParams->getNumParams(); ++i)
    {
        // Taken from the index before anything is skipped, so id - linkMenuIdBase gives the
        // parameter even when unnamed ones leave gaps.
        const auto id = linkMenuIdBase + i;
        auto* p = linkedParams->getMidiParam (i);
        // Compares the underlying parameters, so two MidiParam objects over the same one count as
        // equal.
        const auto ticked = current != nullptr && p != nullptr && p->getParam() == current->getParam();

        if (processor != nullptr)
        {
            const auto name = i < hostParams.size() ? hostParams[i]->getName (10).substring (0, 10) : juce::String();
            if (name.isEmpty())
                continue;

            const auto group = linkedParams->getParameterGroup (i);
            if (group.isEmpty())
            {
                menu.addItem (id, name, true, ticked);
                continue;
            }

            if (group != previousGroup)
            {
                menu.addSectionHeader (group);
                ++headers;
            }
            // Ungrouped items do not reach this line, so one standing between two items of a group
            // causes no second header.
            previousGroup = group;

            // The style's text colour when a style is in place, a plain one otherwise.
            auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
            const auto text = lf.isColourSpecified (StyleSheet::textColourId) ? lf.findColour (StyleSheet::textColourId)
                                                                             : juce::Colours::lightgrey;
            const auto base = text.withSaturation (0.5f);
            // The first group is turned by 0.1 and the second by 0.2; the tints repeat after ten
            // headers.
            menu.addColouredItem (id, name, base.withRotatedHue ((float) headers / 10.0f), true, ticked);
        }
        else if (p != nullptr && p->getName().isNotEmpty())
        {
            menu.addItem (id, p->getName(), true, ticked);
        }
    }

    return menu;
}
