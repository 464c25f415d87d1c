#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class ObjectWithParamArray;

/** The modulation panel's chooser of a processor's parameters.

    Its list holds every parameter in order, under the headings of their groups; item id =
    parameter index + 1. The box shows the chosen parameter's whole name, wrapped onto a second
    line rather than cut; when another parameter bears the same name (an envelope's "Attack"
    and another envelope's), the group is shown over it, or, for parameters in no group, the
    name the parameter is known by to hosts stands in its place, in the list too.

    Message thread only. */
class ParamChooser : public juce::ComboBox
{
public:
    ParamChooser();

    /** What tells a parameter apart: its group (empty unless needed) and the name shown. */
    struct Caption
    {
        juce::String group, name;
        bool operator== (const Caption& o) const { return group == o.group && name == o.name; }
    };

    /** The captions of every parameter of a list, in order. */
    static std::vector<Caption> captionsOf (const ObjectWithParamArray& params);

    /** Fills the list from the parameters; keeps the choice, and does nothing when nothing
        they show has changed (an effect loaded since renames the synthesizer's macros). */
    void fillFrom (const ObjectWithParamArray& params);

    const Caption* getCaption (int paramIndex) const;

    /** The width that shows the widest caption on lines of their own, and the height of two
        lines, which a name too wide for one line wraps onto. */
    int getWidthNeeded() const;
    static constexpr int oneLineHeight = 20, twoLineHeight = 32;

    /** The height the box needs at a width: two lines when some caption needs them. */
    int getHeightNeeded (int width) const;

    /** Where the caption is drawn: the box left of its arrow, less a margin. */
    juce::Rectangle<int> getTextArea() const;

    static juce::Font nameFont()  { return juce::Font (12.0f); }
    static juce::Font groupFont() { return juce::Font (10.0f); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::vector<Caption> captions;
    juce::StringArray groups;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamChooser)
};
