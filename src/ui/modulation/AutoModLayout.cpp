/*
 * Keeps the tabs, editors, knob and amount slider in step with a processor's modulator slots and
 * its chosen parameter. refreshUI is the centre: clicks, the chooser, the pager and the timer
 * change the focused slot or the parameter index and then call it. When the number of tabs differs
 * from the number of slots it hands over to rebuildEditors, which matches both arrays to the slots
 * and calls refreshUI again. Tabs and editors share one index per slot, so both arrays must change
 * together.
 */
#include "AutoModLayout.h"

#include "ModPainting.h"
#include "ModSlotFollowing.h"
#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

namespace
{

    void makeSquare (juce::TextButton& b)
    {
        b.getProperties().set ("square", true);
    }
}

AutoModLayout::ModSelector::ModSelector (AutoMod::Ptr modulator)
    : mod (std::move (modulator))
{
    // The toggle state is part of the digest, so a tab is drawn again when it gains or loses the
    // focus even if its modulator's output stands still.
    proxy.hasNewFrame = [this]
    {
        if (mod == nullptr)
            return false;

        proxy.digest.add (getToggleState());
        ModPainting::addToDigest (proxy.digest, *mod, true);
        return proxy.digest.changed();
    };

    // The symbol's path comes from the style sheet; under another look and feel the icon keeps an
    // empty path.
    if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        tabIcon.setPath (style->powerIcon.getPath());
    tabIcon.setStrokeFill (juce::Colours::grey);
    tabIcon.setStrokeThickness (2.0f);
    tabIcon.setFill (juce::Colours::transparentBlack);
}

void AutoModLayout::ModSelector::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (h < 15 || w < 20 || mod == nullptr)
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto panel = findColour (StyleSheet::panelColourId);
    const auto focused = getToggleState();
    const auto active = ModPainting::isActive (*mod);

    if (focused)
    {
        juce::ColourGradient fill (panel.withMultipliedBrightness (0.5f), 0.0f, 0.0f, panel, 0.0f, (float) h, false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (bounds, 4.0f);

        juce::ColourGradient outline (findColour (StyleSheet::raisedPanelColourId), 0.0f, 0.0f, panel, 0.0f, (float) h, false);
        outline.addColour (0.6, findColour (StyleSheet::raisedPanelColourId).withAlpha (0.0f));
        g.setGradientFill (outline);
        g.drawRoundedRectangle (bounds, 4.0f, 1.2f);
    }
    else
    {
        g.setColour (panel.withMultipliedBrightness (0.5f));
        g.fillRoundedRectangle (bounds, 4.0f);
        // Covers the rounded lower corners, so an unfocused tab has a straight bottom edge.
        g.fillRect (bounds.withTop (bounds.getBottom() - 4.0f));
    }

    // Set at each paint, since the modulator can be switched on or off between two frames.
    tabIcon.setStrokeFill (active ? mod->colour.withAlpha (0.66f) : juce::Colours::white.withAlpha (0.66f));
    tabIcon.drawWithin (g, { (float) h / 4.0f, (float) h / 4.0f, (float) h / 2.0f, (float) h / 2.0f },
                        juce::RectanglePlacement::stretchToFit, 0.5f);

    auto text = findColour (StyleSheet::textColourId).withAlpha (focused ? 0.66f : 0.33f);
    if (! active)
        text = text.withAlpha (0.5f);
    g.setColour (text);
    g.setFont (12.0f);
    g.drawText (ModPainting::kindLabel (mod->getType(), false), h, 0, w - 20, h, juce::Justification::centredLeft, true);

    if (active)
    {
        const auto history = mod->getLatestData();
        juce::Array<float> newest;
        // Takes the second half of the values, for example 32 to 63 of 64, for the trace in the
        // tab's right third.
        for (int i = history.size() / 2; i < history.size(); ++i)
            newest.add (history[i]);

        ModPainting::paintOutputTrace (g, newest, { (float) (2 * w / 3), 2.0f, (float) (w / 3 - 4), (float) (h - 4) }, mod->colour);
    }
    else if (focused)
    {
        // Drawn in the same square at the right end that mouseDown tests, and under the same
        // conditions: focused and not active. The darker X marks a slot that is already empty.
        g.setColour (mod->getType() == AutoMod::NONE ? juce::Colours::darkgrey : juce::Colours::lightgrey);
        g.setFont ((float) (h - 6));
        g.drawText ("X", w - h, 0, h, h, juce::Justification::centred, false);
    }
}

//==============================================================================
AutoModLayout::AutoModLayout (InternalPlugin* processorToEdit, int index)
    : processor (processorToEdit), paramIndex (index)
{
    jassert (processor != nullptr);

    paramKnob.setAlwaysOnTop (true);
    paramChooser.setAlwaysOnTop (true);
    bindKnob();
    addAndMakeVisible (paramKnob);

    paramChooser.setTextWhenNothingSelected ("params");
    paramChooser.fillFrom (*processor);
    // Ids are the parameter index plus one, because a combo box uses 0 for no selection. Parameter
    // 0 has id 1, and no selection comes back to chooseParam as -1.
    paramChooser.setSelectedId (paramIndex + 1, juce::sendNotificationAsync);
    addAndMakeVisible (paramChooser);
    paramChooser.onChange = [this] { chooseParam (paramChooser.getSelectedId() - 1); };

    amountSlider = std::make_unique<ModSlider> (processor->getMod (0));
    addAndMakeVisible (*amountSlider);
    amountSlider->onValueChange = [this] { applyAmount(); };

    for (auto* b : { &pager.nextButton, &pager.prevButton, &pager.addButton })
    {
        makeSquare (*b);
        addChildComponent (b);
    }
    pager.nextButton.getProperties().set ("alwaysOn", true);
    for (auto* b : { &pager.nextButton, &pager.prevButton })
    {
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkgrey);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }

    // The first callback lays the panel out again; the second receives the slot to focus, which
    // refreshUI brings into range.
    pager.wire (*processor, [this] { resized(); }, [this] (int newSlot)
    {
        focusedMod = newSlot;
        refreshUI();
    });

    paramChooser.setSelectedId (paramIndex + 1, juce::dontSendNotification);
    refreshUI();
    ModSlotFollowing::start (*this, *processor);
    // Looks for a newly touched control ten times a second.
    startTimer (100);
    refreshUI();
}

AutoModLayout::~AutoModLayout()
{
    // Following ends before the views are deleted, since a slot change handled after that point
    // would start to rebuild them.
    ModSlotFollowing::stop (*processor, *this, *this);
    removeAllChildren();
    editors.clear();
    // Runs from the end, so removing a tab does not shift those still to be removed.
    for (int i = tabs.size(); --i >= 0;)
        tabs.remove (i);
}

//==============================================================================
void AutoModLayout::rebuildEditors()
{
    // Without a slot list the present tabs and editors stay as they are.
    const auto slots = ModSlotFollowing::slotsToShow (*processor);
    if (slots == nullptr)
        return;

    // The callbacks insert, move and remove views until they match the slots. Each of the three
    // treats tabs and editors alike; a change to just one array would pair a tab with another
    // slot's editor.
    ModTilePager::matchToSlots (
        *this, slots->slots, tabs,
        [this] (int index, AutoMod::Ptr mod)
        {
            auto* tab = tabs.insert (index, new ModSelector (mod));
            auto* editor = mod != nullptr ? mod->getEditor() : nullptr;
            // A slot without an editor gets a blank component, which keeps the indices of the two
            // arrays equal. The array owns whichever component is inserted and deletes it on
            // removal.
            editors.insert (index, editor != nullptr ? editor : new juce::Component());
            addAndMakeVisible (tab);
            // Added hidden; refreshUI shows the focused slot's editor.
            addChildComponent (editors[index]);
        },
        [this] (int from, int to)
        {
            tabs.move (from, to);
            editors.move (from, to);
        },
        [this]
        {
            // Taken once before anything is removed: tabs is one shorter by the time the editor
            // goes, so asking for its size again would name the wrong editor.
            const auto last = tabs.size() - 1;
            removeChildComponent (tabs[last]);
            tabs.remove (last);
            removeChildComponent (editors[last]);
            editors.remove (last);
        },
        [this] (int index) { setFocusedMod (index); });

    refreshUI();
}

void AutoModLayout::setFocusedMod (int slot)
{
    focusedMod = slot;
    refreshUI();
}

void AutoModLayout::setFocusedParam (int index)
{
    paramIndex = index;
    // Sent without notification, so the chooser does not call chooseParam for a change that came
    // from here.
    paramChooser.setSelectedId (index + 1, juce::dontSendNotification);
    refreshUI();
}

// Shows the parameter at paramIndex, or the placeholder when the index is out of range or names
// none. It runs on each full refresh, so it binds and renames the knob only where something
// differs.
void AutoModLayout::bindKnob()
{
    auto* param = juce::isPositiveAndBelow (paramIndex, processor->getNumParams()) ? processor->getControlParameter (paramIndex)
                                                                                   : nullptr;
    if (param == nullptr)
    {
        // Owned here: the knob keeps only a weak reference to what it shows.
        if (placeholder == nullptr)
            placeholder = std::make_unique<MidiParam> ("none", juce::NormalisableRange<float> (0.0f, 1.0f));
        if (paramKnob.getMidiParam() != placeholder.get())
            paramKnob.setMidiParam (placeholder.get(), false);
        if (paramKnob.getName() != "none")
        {
            paramKnob.setName ("none");
            paramKnob.refreshLabel();
        }
        return;
    }

    if (paramKnob.getMidiParam() != param)
        paramKnob.setMidiParam (param, false);

    // Compared apart from the binding, because a parameter can change its name while it stays the
    // same object.
    const auto name = param->getName();
    if (paramKnob.getName() != name)
    {
        paramKnob.setName (name);
        paramKnob.refreshLabel();
    }

    // The constructor calls this before the slider exists, hence the null check. The slider works
    // in percent: a stored amount of 0.25 shows as 25, and applyAmount divides by 100 again.
    if (amountSlider != nullptr && param->getParam() != nullptr)
        amountSlider->setValue (param->getParam()->getModScalar (focusedMod) * 100.0, juce::sendNotificationAsync);
}

void AutoModLayout::applyAmount()
{
    // Only a real parameter of the processor takes an amount; the placeholder takes none.
    if (! juce::isPositiveAndBelow (paramIndex, processor->getNumParams()))
        return;

    if (auto* param = processor->getControlParameter (paramIndex); param != nullptr && param->getParam() != nullptr)
        param->getParam()->setModScalar (focusedMod, (float) amountSlider->getValue() / 100.0f);
    repaint();
}

void AutoModLayout::chooseParam (int index)
{
    auto* param = juce::isPositiveAndBelow (index, processor->getNumParams()) ? processor->getControlParameter (index) : nullptr;
    // Makes the choice count as the last touch. Otherwise the next timer tick would find the
    // control touched before and switch the panel back to it. An index outside the range clears
    // the touch.
    sharedData->lastTouchedParam = param;
    paramIndex = index;
    paramChooser.setSelectedId (index + 1, juce::dontSendNotification);
    refreshUI();
}

void AutoModLayout::refreshUI()
{
    // While the processor loads or saves, the panel keeps what it shows; a later refresh catches
    // up.
    if (processor->isLoadingOrSaving())
        return;

    const auto count = processor->getNumMods();
    // Wraps in both directions, as the remainder of a negative number is negative: with 3 slots,
    // -1 becomes 2 and 4 becomes 1. With no slots the focus is 0, which also avoids a division by
    // zero.
    focusedMod = count > 0 ? ((focusedMod % count) + count) % count : 0;

    if (auto focused = processor->getMod (focusedMod))
    {
        const auto seed = juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::seedColourId);
        // The panel's hue moves from the seed colour to the modulator's: a hue of 0.6 against a
        // seed of 0.1 is a shift of 0.5.
        setBaseColorShift (focused->colour.getHue() - seed.getHue(), 1.01f);
    }
    refreshColors();

    // The loop below reads tabs and editors by slot index, so it must not run until their number
    // fits. rebuildEditors calls this method again after matching them.
    if (count != tabs.size())
    {
        rebuildEditors();
        return;
    }

    // The synthesizer's macros take the names of the effects loaded meanwhile.
    paramChooser.fillFrom (*processor);
    bindKnob();

    for (int i = 0; i < editors.size(); ++i)
    {
        auto* editor = editors[i];
        editor->setVisible (i == focusedMod);

        // An empty slot's editor is left alone. For other kinds the state is compared first, so
        // setEnabled is called just when the modulator was switched.
        if (auto mod = tabs[i]->mod; mod != nullptr && mod->getType() != AutoMod::NONE
                                     && editor->isEnabled() != ModPainting::isActive (*mod))
            editor->setEnabled (ModPainting::isActive (*mod));

        tabs[i]->setToggleState (i == focusedMod, juce::dontSendNotification);
        // The tab takes over its editor's colours, and the amount slider those of the focused
        // editor, so they look like parts of one modulator.
        editor->copyAllExplicitColoursTo (*tabs[i]);
        if (i == focusedMod)
            editor->copyAllExplicitColoursTo (*amountSlider);
        tabs[i]->repaint();
    }

    // Needed even at an unchanged size: new parameter names can change the width of the right
    // column, and with it the room for the tabs.
    resized();
    repaint();
}

//==============================================================================
void AutoModLayout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor->modsBroadcaster)
        rebuildEditors();
}

void AutoModLayout::timerCallback()
{
    auto* touched = sharedData->lastTouchedParam.get();
    if (touched == nullptr)
        return;

    // A control that is not among this processor's parameters changes nothing. The test against
    // paramIndex keeps the panel from refreshing on every tick while the same control stays the
    // last one touched.
    for (int i = 0; i < processor->getNumParams(); ++i)
        if (processor->getControlParameter (i) == touched && i != paramIndex)
        {
            paramIndex = i;
            paramChooser.setSelectedId (i + 1, juce::dontSendNotification);
            refreshUI();
            return;
        }
}

void AutoModLayout::mouseDown (const juce::MouseEvent& e)
{
    auto* tab = dynamic_cast<ModSelector*> (e.originalComponent);
    // Acts on a focused tab alone, so a press on another tab cannot switch or empty its modulator.
    if (tab == nullptr || ! tab->getToggleState() || tab->mod == nullptr)
        return;

    const auto index = tabs.indexOf (tab);
    const auto x = e.getEventRelativeTo (tab).x;
    const auto w = tab->getWidth(), h = tab->getHeight();
    auto& mod = *tab->mod;

    // Both squares are as wide as the tab is high. On a tab of 120 by 21 pixels, x up to 21
    // switches the modulator and x from 99 empties or removes the slot.
    if (x <= h)
        mod.enabled = ! ModPainting::isActive (mod);

    if (! ModPainting::isActive (mod) && x >= w - h && index >= 0)
    {
        // Removing a slot that holds a modulator takes two presses: the first sets its kind to
        // NONE, the second removes the empty slot. Neither tab nor mod is used after these calls,
        // since a slot change can lead to the tab being replaced.
        if (mod.getType() != AutoMod::NONE)
            processor->setMod (index, AutoMod::NONE);
        else
            processor->removeMod (index);
    }

    refreshUI();
}

//==============================================================================
void AutoModLayout::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto column = (float) columnWidth();
    auto a = w - column;
    // Each tab needs at least 80 pixels: a panel 500 wide with a column of 70 leaves 430, enough
    // for 5. With room for none, the method leaves all bounds as they were.
    const auto n = (int) (a / 80.0f);
    if (n < 1)
        return;

    a -= 4.0f;

    ModTilePager::Geometry geometry;
    geometry.width = a;
    geometry.shown = n;
    geometry.prevStep = 15.0f;
    geometry.nextInset = 4.0f;
    geometry.buttonHeight = geometry.addHeight = 20;
    geometry.tileHeight = 21;
    pager.layOut (geometry, tabs);

    // All editors get the same bounds, hidden ones too, so changing the focus only has to change
    // which is visible.
    for (auto* editor : editors)
        editor->setBounds (4, 28, (int) (a - 8.0f), (int) (h - 36.0f));

    const auto chooserWidth = (int) column - 4;
    paramChooser.setBounds ((int) (w - column), 4, chooserWidth, paramChooser.getHeightNeeded (chooserWidth));
    // The slider and the knob share the height left under the chooser: in a panel 200 high with a
    // chooser of 24, top is 32 and both are 164 high.
    const auto top = paramChooser.getBottom() + 4;
    amountSlider->setBounds ((int) (w - column), top, 20, (int) h - top - 4);
    paramKnob.setBounds ((int) (w - 24.0f), top, 20, (int) h - top - 4);
}

int AutoModLayout::columnWidth() const
{
    // 70 pixels, or what shows the widest name whole, up to a third of the panel.
    return juce::jlimit (70, juce::jmax (70, getWidth() / 3), paramChooser.getWidthNeeded() + 4);
}

void AutoModLayout::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::backgroundColourId));
    if (tabs.isEmpty())
        return;

    // A paint can come between the removal of a view and the next refresh, so the index is held
    // within the array here as well.
    if (focusedMod >= editors.size())
        focusedMod = editors.size() - 1;

    const auto w = (float) getWidth(), h = (float) getHeight();
    auto* focusedEditor = editors[focusedMod];
    const auto c = (focusedEditor != nullptr ? *focusedEditor : static_cast<juce::Component&> (*this)).findColour (StyleSheet::panelColourId);
    const auto t = (float) tabs.getFirst()->getBottom();

    juce::ColourGradient gradient (c, 0.0f, t, c.withMultipliedBrightness (0.2f).withAlpha (0.5f), 0.0f, h / 2.0f, false);
    gradient.addColour (0.25, c.withMultipliedBrightness (0.33f));
    g.setGradientFill (gradient);
    if (focusedEditor != nullptr)
    {
        // Reaches 8 pixels beyond the editor on each side, which from its top at 28 goes up to 20
        // and so closes the gap under the tabs.
        auto area = focusedEditor->getBounds().expanded (8);
        area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
        g.fillRect (area);
    }

    // Four pixels wider than the column, so the frame keeps a gap to the left of the chooser.
    const auto columnOutside = (float) columnWidth() + 4.0f;
    const juce::Rectangle<float> column (w - columnOutside, 0.0f, columnOutside, h);
    juce::ColourGradient outline (c.withMultipliedLightness (1.5f), 0.0f, t, c.withMultipliedBrightness (0.33f), 0.0f, h / 2.0f, false);
    outline.addColour (0.25, c.withMultipliedBrightness (0.66f));
    g.setGradientFill (outline);
    g.drawRoundedRectangle (column, 4.0f, 1.5f);

    // The fill is translucent, so the outline drawn before it still shows through.
    juce::ColourGradient fill (c.withAlpha (0.45f), 0.0f, t, c.withAlpha (0.15f), 0.0f, h / 2.0f, false);
    fill.addColour (0.25, c.withAlpha (0.35f));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (column, 4.0f);
}
