#pragma once

#include "MidiParam.h"
#include "ParamList.h"

/** An ordered, owned list of parameters with named groups. The order is the order of
    registration with the host, of the children in scenes and settings, and of menus.
    The list only grows, and may be read from the audio thread while it grows. */
class ObjectWithParamArray
{
public:
    struct ParamGroup
    {
        int first = 0, last = 0;
        juce::String name;
    };

    ObjectWithParamArray() = default;
    virtual ~ObjectWithParamArray() = default;

    virtual int getNumParams() const { return params.size(); }
    virtual MidiParam* getControlParameter (int index) const { return params[index]; }
    virtual juce::String getControlParameterName (int index) const;
    virtual ParameterValueObject* getParamAsValue (int index) const;

    /** Parameter i, appending generic "Parameter<n>" parameters until it exists; null for i < 0. */
    MidiParam* getMidiParam (int index);

    /** Takes ownership of a new parameter and appends it. */
    MidiParam* addParam (std::unique_ptr<MidiParam>);

    /** Builds and appends a parameter. */
    template <typename... Args>
    MidiParam* addParam (Args&&... args) { return addParam (std::make_unique<MidiParam> (std::forward<Args> (args)...)); }

    void addParamGroup (int first, int last, const juce::String& name);
    juce::String getParameterGroup (int index) const;
    int getNumParamGroups() const noexcept { return paramGroups.size(); }

    MidiParam* getParameterByName (const juce::String& name) const;
    void setParameterByName (const juce::String& name, const juce::var& plainValue);

    /** Links this list's parameters, in order, to the other's, skipping its "Enabled"
        switches; the parameters left over, or all of them when other is null, get values of
        their own. Grows this list to the other's length. */
    void linkToOtherParamArray (ObjectWithParamArray* other);

    void loadScene (juce::ValueTree t);
    void saveScene (juce::ValueTree t);
    void loadSettings (juce::ValueTree t);
    void saveSettings (juce::ValueTree t);

protected:
    juce::Array<ParamGroup> paramGroups;
    ParamList params;

    JUCE_DECLARE_NON_COPYABLE (ObjectWithParamArray)
};
