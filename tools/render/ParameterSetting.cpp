/*
 * Turns each assignment's name and value into a change of one parameter, in two stages that may
 * lie on either side of a load. resolveParameterNames stores the identifier while the early names
 * still hold; applyParameters later prefers that identifier and falls back on the name when it
 * leads nowhere. Both rely on findParameter to choose between identifier, unique name and failure.
 * exactNumber formats the numbers of the range message and the listing.
 */
#include "ParameterSetting.h"

#include <charconv>

namespace lumenara::render
{

namespace ParameterSettingDetail
{
    /** The names --param can take, each once, in parameter order. */
    juce::StringArray parameterNames (const InternalPlugin& processor)
    {
        juce::StringArray names;
        for (int i = 0; i < processor.getNumParams(); ++i)
            if (auto* p = processor.getControlParameter (i); p != nullptr && p->getName().isNotEmpty())
                names.addIfNotAlreadyThere (p->getName().quoted());
        return names;
    }

    MidiParam* withIdentifier (const InternalPlugin& processor, const juce::String& identifier)
    {
        for (int i = 0; i < processor.getNumParams(); ++i)
            if (auto* p = processor.getControlParameter (i); p != nullptr && p->getId().toString() == identifier)
                return p;

        return nullptr;
    }

    // Tells a name nobody has from one that several share: findParameter fails on both, but only
    // the first may be put off until after the loads.
    bool nobodyIsNamed (const InternalPlugin& processor, const juce::String& name)
    {
        for (int i = 0; i < processor.getNumParams(); ++i)
            if (auto* p = processor.getControlParameter (i); p != nullptr && p->getName() == name)
                return false;

        return true;
    }

    bool isWithinRange (MidiParam& p, double value)
    {
        // Compared as the float the parameter will hold, which is what the printed bounds read
        // back as; a value too large for a float is out of every range.
        const auto v = (float) value;
        // A range starting at 0.1f really starts near 0.1000000015, so the double 0.1 would fall
        // below it, while its float is equal and passes. NaN fails isfinite.
        const auto& range = p.getCurrentRange();
        return std::isfinite (v) && v >= range.start && v <= range.end;
    }
}

juce::String exactNumber (float v)
{
    // Negative zero compares equal as well, so it prints as 0 and not -0.
    if (v == 0.0f)
        return "0";

    // The shortest text that reads back as v, without an exponent.
    char text[64];
    const auto written = std::to_chars (text, text + sizeof (text), v, std::chars_format::fixed);
    if (written.ec != std::errc())
        return juce::String (v);

    // to_chars writes no terminator, so the length comes from the end pointer it returns.
    return juce::String (text, (size_t) (written.ptr - text));
}

juce::Result findParameter (const InternalPlugin& processor, const juce::String& name, MidiParam*& found)
{
    // An identifier wins over a shown name, so a parameter whose name equals another's identifier
    // cannot be reached by that name.
    found = ParameterSettingDetail::withIdentifier (processor, name);
    if (found != nullptr)
        return juce::Result::ok();

    juce::StringArray sharing;
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        if (auto* p = processor.getControlParameter (i); p != nullptr && p->getName() == name)
        {
            found = found == nullptr ? p : found;
            sharing.add (p->getId().toString().quoted());
        }
    }

    if (sharing.size() == 1)
        return juce::Result::ok();

    // With several matches, found still points at the first one; clearing it gives the caller null
    // on every failure.
    found = nullptr;

    if (sharing.isEmpty())
        return juce::Result::fail ("unknown parameter " + name.quoted() + " of " + processor.getName() + "; known: "
                                   + ParameterSettingDetail::parameterNames (processor).joinIntoString (", ") + " (see --list-params for their IDs)");

    return juce::Result::fail (juce::String (sharing.size()) + " parameters of " + processor.getName() + " are named " + name.quoted()
                               + "; name one by its ID: " + sharing.joinIntoString (" or "));
}

juce::Result resolveParameterNames (const InternalPlugin& processor, std::vector<ParameterAssignment>& assignments,
                                    bool namesMayComeWithLoads)
{
    // A name put off keeps its identifier as it was, and applyParameters searches again. A name
    // shared by two parameters fails at once, whatever is still to load. After a failure, the
    // assignments already passed keep the identifiers written to them.
    for (auto& a : assignments)
    {
        MidiParam* p = nullptr;
        const auto found = findParameter (processor, a.name, p);

        if (found.wasOk())
            a.identifier = p->getId().toString();
        else if (! (namesMayComeWithLoads && ParameterSettingDetail::nobodyIsNamed (processor, a.name)))
            return found;
    }

    return juce::Result::ok();
}

juce::Result applyParameters (InternalPlugin& processor, const std::vector<ParameterAssignment>& assignments)
{
    // Filled by the first loop and used only by the second, so a bad third assignment leaves the
    // first two unset.
    std::vector<MidiParam*> targets;

    for (const auto& a : assignments)
    {
        MidiParam* p = a.identifier.isNotEmpty() ? ParameterSettingDetail::withIdentifier (processor, a.identifier) : nullptr;
        if (p == nullptr)
            if (auto r = findParameter (processor, a.name, p); r.failed())
                return r;

        if (! ParameterSettingDetail::isWithinRange (*p, a.value))
        {
            // A macro named before its effect loaded has taken the name of the effect's control.
            const auto renamed = p->getName() != a.name && p->getId().toString() != a.name ? " (now " + p->getName().quoted() + ")"
                                                                                           : juce::String();
            const auto& range = p->getCurrentRange();
            return juce::Result::fail (a.name.quoted() + renamed + " takes values from " + exactNumber (range.start) + " to "
                                       + exactNumber (range.end) + (p->getUnits().isNotEmpty() ? " " + p->getUnits() : juce::String())
                                       + ", not " + (a.text.isNotEmpty() ? a.text : juce::String (a.value)));
        }

        // One entry is added per assignment, in order, so targets[i] and assignments[i] belong
        // together below.
        targets.push_back (p);
    }

    // A parameter assigned twice is set twice, the later value last.
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i]->setParamValue ((float) assignments[i].value);

    return juce::Result::ok();
}

juce::String describeParameters (const InternalPlugin& processor)
{
    juce::String text;

    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* p = processor.getControlParameter (i);
        // The printed index is the processor's own, so a skipped null leaves a gap in the
        // numbering.
        if (p == nullptr)
            continue;

        const auto& range = p->getCurrentRange();
        text << i << '\t' << p->getId().toString() << '\t' << p->getName() << '\t' << exactNumber (range.start) << " to "
             << exactNumber (range.end) << '\t' << p->getUnits() << '\t' << exactNumber (p->getParamValue()) << '\n';
    }

    return text;
}

} // namespace lumenara::render
