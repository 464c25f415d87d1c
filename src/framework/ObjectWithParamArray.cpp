/*
 * Keeps an ordered array of parameters and offers access by index or name, grouping, linking to
 * another such object, and loading and saving. The array grows on demand with placeholder
 * parameters ranging from 0 to 1, so positions can be asked for before anything was added there.
 * Scene and settings calls simply pass the tree to each parameter in array order.
 */
#include "ObjectWithParamArray.h"

juce::String ObjectWithParamArray::getControlParameterName (int) const
{
    return "gah";
}

ParameterValueObject* ObjectWithParamArray::getParamAsValue (int index) const
{
    auto* p = getControlParameter (index);
    return p != nullptr ? p->getParam() : nullptr;
}

MidiParam* ObjectWithParamArray::getMidiParam (int index)
{
    if (index < 0)
        return nullptr;

    // Fills every gap up to the index: with 2 parameters, asking for index 4 adds "Parameter2",
    // "Parameter3" and "Parameter4".
    while (params.size() <= index)
        addParam ("Parameter" + juce::String (params.size()), juce::NormalisableRange<float> (0.0f, 1.0f));

    return params[index];
}

MidiParam* ObjectWithParamArray::addParam (std::unique_ptr<MidiParam> p)
{
    // The array takes over ownership; the pointer returned is for use only.
    return params.add (std::move (p));
}

void ObjectWithParamArray::addParamGroup (int first, int last, const juce::String& name)
{
    paramGroups.add ({ first, last, name });
}

juce::String ObjectWithParamArray::getParameterGroup (int index) const
{
    // Searched from the newest group back, with both bounds included, so a later group overrides
    // an earlier one: after 0 to 9 and then 4 to 6, index 5 gets the second name.
    for (int i = paramGroups.size(); --i >= 0;)
    {
        const auto& g = paramGroups.getReference (i);
        if (index >= g.first && index <= g.last)
            return g.name;
    }

    return {};
}

MidiParam* ObjectWithParamArray::getParameterByName (const juce::String& name) const
{
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName() == name)
            return params[i];

    return nullptr;
}

void ObjectWithParamArray::setParameterByName (const juce::String& name, const juce::var& plainValue)
{
    // An unknown name is ignored; a known one has its plain value mapped to 0 to 1 first.
    if (auto* p = getParameterByName (name))
        p->updateValue (p->to0to1 ((float) plainValue), true, 0.0);
}

void ObjectWithParamArray::linkToOtherParamArray (ObjectWithParamArray* other)
{
    if (other == nullptr)
    {
        for (int i = 0; i < params.size(); ++i)
            params[i]->linkToParam (nullptr, true, true);
        return;
    }

    const auto otherCount = other->getNumParams();

    // Growing first keeps params[k] in range below, since k never passes j.
    while (params.size() < otherCount)
        addParam ("Parameter" + juce::String (params.size() + 1), juce::NormalisableRange<float> (0.0f, 1.0f));

    // The other's "Enabled" switches are not mirrored: a slot has its own.
    int k = 0;
    for (int j = 0; j < otherCount; ++j)
    {
        auto* p = other->getMidiParam (j);
        if (p == nullptr || p->getName() == "Enabled")
            continue;

        // k advances only for linked parameters, closing the gap a switch leaves: of 5 parameters
        // with "Enabled" at 0, numbers 1 to 4 link to 0 to 3 here.
        params[k++]->linkToParam (p, true, true);
    }

    // Those left over mirror nothing, not even what they mirrored before: each switch skipped
    // leaves one more of them at the end.
    for (; k < params.size(); ++k)
        params[k]->linkToParam (nullptr, true, true);
}

void ObjectWithParamArray::loadScene (juce::ValueTree t)
{
    for (int i = 0; i < params.size(); ++i)
        params[i]->loadScene (t);
}

// A ValueTree copy refers to the same shared data, so what parameters write to it reaches the
// caller's tree.
void ObjectWithParamArray::saveScene (juce::ValueTree t)
{
    for (int i = 0; i < params.size(); ++i)
        params[i]->saveScene (t);
}

void ObjectWithParamArray::loadSettings (juce::ValueTree t)
{
    for (int i = 0; i < params.size(); ++i)
        params[i]->loadSettings (t);
}

void ObjectWithParamArray::saveSettings (juce::ValueTree t)
{
    for (int i = 0; i < params.size(); ++i)
        params[i]->saveSettings (t);
}
