#include "ParameterSetting.h"

namespace lumenara::render
{

namespace
{
    juce::String plainNumber (float v)
    {
        auto text = juce::String (v, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return text == "-0" ? juce::String ("0") : text;
    }

    /** The names --param can take, each once, in parameter order. */
    juce::StringArray parameterNames (const InternalPlugin& processor)
    {
        juce::StringArray names;
        for (int i = 0; i < processor.getNumParams(); ++i)
            if (auto* p = processor.getControlParameter (i); p != nullptr && p->getName().isNotEmpty())
                names.addIfNotAlreadyThere (p->getName().quoted());
        return names;
    }
}

MidiParam* findParameter (const InternalPlugin& processor, const juce::String& name)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
        if (auto* p = processor.getControlParameter (i); p != nullptr && p->getName() == name)
            return p;

    for (int i = 0; i < processor.getNumParams(); ++i)
        if (auto* p = processor.getControlParameter (i); p != nullptr && p->getId().toString() == name)
            return p;

    return nullptr;
}

juce::Result checkParameters (const InternalPlugin& processor, const std::vector<ParameterAssignment>& assignments)
{
    for (const auto& a : assignments)
    {
        auto* p = findParameter (processor, a.name);

        if (p == nullptr)
            return juce::Result::fail ("unknown parameter " + a.name.quoted() + " of " + processor.getName()
                                       + "; known: " + parameterNames (processor).joinIntoString (", "));

        const auto& range = p->getCurrentRange();
        if (! (a.value >= range.start && a.value <= range.end))
            return juce::Result::fail (a.name.quoted() + " takes values from " + plainNumber (range.start) + " to "
                                       + plainNumber (range.end) + (p->getUnits().isNotEmpty() ? " " + p->getUnits() : juce::String())
                                       + ", not " + plainNumber (a.value));
    }

    return juce::Result::ok();
}

juce::Result applyParameters (InternalPlugin& processor, const std::vector<ParameterAssignment>& assignments)
{
    if (auto r = checkParameters (processor, assignments); r.failed())
        return r;

    for (const auto& a : assignments)
        findParameter (processor, a.name)->setParamValue (a.value);

    return juce::Result::ok();
}

juce::String describeParameters (const InternalPlugin& processor)
{
    juce::String text;

    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* p = processor.getControlParameter (i);
        if (p == nullptr)
            continue;

        const auto& range = p->getCurrentRange();
        text << i << '\t' << p->getName() << '\t' << plainNumber (range.start) << " to " << plainNumber (range.end)
             << '\t' << p->getUnits() << '\t' << plainNumber (p->getParamValue()) << '\n';
    }

    return text;
}

} // namespace lumenara::render
