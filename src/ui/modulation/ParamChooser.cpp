/*
 * Fills a combo box with a processor's parameters and draws the chosen one's caption itself.
 * captionsOf works out a name for each parameter, and a group where that settles a clash; fillFrom
 * stores the result and rebuilds the list when it differs. Painting and the size queries read the
 * stored captions, so fillFrom has to run before they have anything to show or measure.
 */
#include "ParamChooser.h"

#include "framework/ObjectWithParamArray.h"

#include <map>

namespace
{
    constexpr int margin = 3;
}

ParamChooser::ParamChooser()
    : juce::ComboBox ("parameters")
{
}

std::vector<ParamChooser::Caption> ParamChooser::captionsOf (const ObjectWithParamArray& params)
{
    const auto n = params.getNumParams();
    std::vector<Caption> captions ((size_t) n);
    std::map<juce::String, std::vector<int>> byName;

    for (int i = 0; i < n; ++i)
    {
        auto* p = params.getControlParameter (i);
        auto name = p != nullptr ? p->getName() : juce::String();
        // Numbered from 1, like the item ids, so that no entry is blank.
        if (name.isEmpty())
            name = "Parameter " + juce::String (i + 1);

        captions[(size_t) i].name = name;
        byName[name].push_back (i);
    }

    for (const auto& [name, alike] : byName)
    {
        if (alike.size() < 2)
            continue;

        juce::StringArray groups;
        for (auto i : alike)
            groups.addIfNotAlreadyThere (params.getParameterGroup (i));

        // Groups help only if each of the like-named parameters has its own, and none is empty.
        // Two called "Attack" in groups "Amp" and "Filter" pass; a third in "Amp" leaves two
        // groups for three parameters, and the ids are used instead.
        if (groups.size() == (int) alike.size() && ! groups.contains ({}))
        {
            for (auto i : alike)
                captions[(size_t) i].group = params.getParameterGroup (i);
            continue;
        }

        // No groups to tell them apart: the first keeps its name, the others take the names
        // hosts know them by ("ADSR Decay" beside "Decay").
        for (size_t k = 1; k < alike.size(); ++k)
            if (auto* p = params.getControlParameter (alike[k]); p != nullptr && p->getId().toString().isNotEmpty())
                captions[(size_t) alike[k]].name = p->getId().toString();
    }

    return captions;
}

void ParamChooser::fillFrom (const ObjectWithParamArray& params)
{
    auto fresh = captionsOf (params);
    juce::StringArray freshGroups;
    for (int i = 0; i < params.getNumParams(); ++i)
        freshGroups.add (params.getParameterGroup (i));

    // The groups are compared separately because a caption holds its group only when names clash,
    // while the headings depend on every one.
    if (fresh == captions && freshGroups == groups)
        return;

    // clear drops the selection, so the id is kept and set again below, without notifying
    // listeners of a change nobody made.
    const auto chosen = getSelectedId();
    captions = std::move (fresh);
    groups = freshGroups;

    clear (juce::dontSendNotification);
    juce::String heading;
    for (int i = 0; i < (int) captions.size(); ++i)
    {
        // The heading starts empty, so ungrouped parameters at the top get no separator; those
        // after a group do, which marks them off from it.
        if (groups[i] != heading)
        {
            heading = groups[i];
            if (heading.isNotEmpty())
                addSectionHeading (heading);
            else
                addSeparator();
        }

        addItem (captions[(size_t) i].name, i + 1);
    }

    setSelectedId (chosen, juce::dontSendNotification);
    resized();
    repaint();
}

// With nothing selected the id is 0, which paint turns into index -1 and gets null for.
const ParamChooser::Caption* ParamChooser::getCaption (int paramIndex) const
{
    return juce::isPositiveAndBelow (paramIndex, (int) captions.size()) ? &captions[(size_t) paramIndex] : nullptr;
}

int ParamChooser::getWidthNeeded() const
{
    auto widest = 0.0f;
    for (const auto& c : captions)
        widest = juce::jmax (widest, nameFont().getStringWidthFloat (c.name), groupFont().getStringWidthFloat (c.group));

    // The text, its margins and the arrow's square (as high as the box) beside it.
    return (int) std::ceil (widest) + 2 * margin + oneLineHeight;
}

int ParamChooser::getHeightNeeded (int width) const
{
    // The same deductions as in getWidthNeeded: a width of 120 leaves 94 for the name. A caption
    // with a group takes two lines whatever its width.
    const auto room = (float) (width - 2 * margin - oneLineHeight);
    for (const auto& c : captions)
        if (c.group.isNotEmpty() || nameFont().getStringWidthFloat (c.name) > room)
            return twoLineHeight;

    return oneLineHeight;
}

juce::Rectangle<int> ParamChooser::getTextArea() const
{
    // Left of the arrow, which the style sheet draws in the box's right-hand square.
    const auto square = juce::jmin (getWidth(), getHeight());
    // In a box 100 by 20 the arrow starts at 86, so the text runs from 3 to 83 and keeps the
    // margin on both sides.
    const auto arrowLeft = getWidth() - square + (int) (0.3f * (float) square);
    return { margin, 1, juce::jmax (0, arrowLeft - 2 * margin), getHeight() - 2 };
}

void ParamChooser::paint (juce::Graphics& g)
{
    juce::ComboBox::paint (g);

    const auto* caption = getCaption (getSelectedId() - 1);
    if (caption == nullptr)
        return;

    auto area = getTextArea();
    const auto text = findColour (juce::ComboBox::textColourId);

    if (caption->group.isNotEmpty())
    {
        // The fonts' 10 and 12 pixels and 2 spare make 24, centred in the box. The group takes 11
        // of them from the top, which leaves the name one line.
        const auto both = (int) (groupFont().getHeight() + nameFont().getHeight()) + 2;
        area = area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), both));
        g.setColour (text.withMultipliedAlpha (0.6f));
        g.setFont (groupFont());
        g.drawText (caption->group, area.removeFromTop ((int) groupFont().getHeight() + 1), juce::Justification::centred, true);
    }

    g.setColour (text);
    g.setFont (nameFont());
    // Without a group, a box 32 high has 30 pixels for 12-pixel text, hence two lines; one 20 high
    // has 18, hence one. The scale of 1.0 forbids squeezing the letters.
    const auto lines = juce::jmax (1, (int) ((float) area.getHeight() / nameFont().getHeight()));
    g.drawFittedText (caption->name, area, juce::Justification::centred, juce::jmin (2, lines), 1.0f);
}

void ParamChooser::resized()
{
    juce::ComboBox::resized();

    // The box draws its caption itself (paint): JUCE's text label would squeeze a long name
    // into the room its own arrow leaves.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setVisible (false);
}
