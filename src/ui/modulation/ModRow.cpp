/*
 * Matches a row of containers to the processor's modulator slots by index and gives each one its
 * width and place. Broadcasts, the timer and the call posted at construction lead to
 * rebuildEditors, which adds, refills or drops containers and then calls resized. That gathers the
 * pins and the focus, asks layOut for widths and moves the containers there. The row holds the
 * focus as a weak reference, which a container compares with its own modulator to choose between
 * editor and output trace. The modulator armed for linking sits in shared data, so containers read
 * it back from there.
 */
#include "ModRow.h"

#include "ui/style/StyleSheet.h"

#include "ModLinking.h"
#include "ModPainting.h"
#include "ModSlotFollowing.h"
#include "framework/InternalPlugin.h"

#include <algorithm>
#include <utility>

namespace
{
    constexpr int resizeMs = 333;

    // Copies just the icon's path into an outline without fill, leaving the shared icon as it is.
    // With no default style sheet the path stays empty and the button has nothing to draw.
    juce::DrawablePath stroked (juce::DrawablePath StyleSheet::* icon, juce::Colour colour, float thickness)
    {
        juce::DrawablePath d;
        if (auto* style = StyleSheet::getDefault())
            d.setPath ((style->*icon).getPath());
        d.setFill (juce::Colours::transparentBlack);
        d.setStrokeFill (colour);
        d.setStrokeThickness (thickness);
        return d;
    }
}

//==============================================================================
ModRow::ModContainer::ModContainer (juce::ReferenceCountedObjectPtr<AutoMod> modulator)
    : mod (std::move (modulator))
{
    const auto m = mod->colour;

    ownStyle = std::make_unique<StyleSheet>();
    ownStyle->buildColors (m);
    setLookAndFeel (ownStyle.get());

    editor.reset (mod->getEditor());
    if (editor != nullptr)
        addAndMakeVisible (*editor);

    // Switches that are off use a, a muted shade of the modulator's colour; those that are on use
    // b, 55% of the way back to the full colour.
    const auto a = m.withBrightness (0.66f).withSaturation (0.25f);
    const auto b = a.interpolatedWith (m, 0.55f);

    {
        // setImages copies the drawables, so these locals may end with the block.
        const auto off = stroked (&StyleSheet::powerIcon, a, 1.2f), on = stroked (&StyleSheet::powerIcon, b, 1.2f);
        ioButton.setImages (&off, nullptr, nullptr, nullptr, &on);
    }
    ioButton.setTooltip ("Enable/Disable Modulator");
    // Set without notification, so taking over the state writes nothing to the modulator. An
    // enabled slot without a kind shows as off, since isActive asks for both.
    ioButton.setToggleState (ModPainting::isActive (*mod), juce::dontSendNotification);
    ioButton.setClickingTogglesState (true);
    ioButton.onClick = [this]
    {
        mod->enabled = ioButton.getToggleState();
        updateButtonVisibility();
        repaint();
    };

    if (auto* style = StyleSheet::getDefault())
        loadButton.setImages (&style->plusIcon, nullptr, nullptr, nullptr, &style->closeIcon);
    loadButton.setTooltip ("Select Modulator Type");
    loadButton.setToggleState (mod->getType() != AutoMod::NONE, juce::dontSendNotification);
    loadButton.onClick = [this] { load(); };

    {
        const auto off = stroked (&StyleSheet::linkIcon, a, 2.3f), on = stroked (&StyleSheet::linkIcon, b, 2.5f);
        linkButton.setImages (&off, nullptr, nullptr, nullptr, &on);
    }
    linkButton.setClickingTogglesState (true);
    linkButton.onClick = [this]
    {
        ModLinking::setArmed (*sharedData, *mod, linkButton.getToggleState());
        // The watch listens while the button is on and hands the presses it hears to mouseDown.
        linkPresses.setListening (linkButton.getToggleState());
        updateButtonVisibility();
    };

    {
        const auto off = stroked (&StyleSheet::lockIcon, a, 1.5f), on = stroked (&StyleSheet::lockIcon, b, 1.7f);
        lockButton.setImages (&off, nullptr, nullptr, nullptr, &on);
    }
    lockButton.setToggleState (true, juce::dontSendNotification);
    lockButton.setClickingTogglesState (true);
    lockButton.onClick = [this]
    {
        // Unlocking takes the focus as well as locking, so a container just unpinned still counts
        // as showing its editor until another one is focused.
        if (auto* row = getRow())
            row->setFocusedMod (mod.get());
    };

    for (auto* button : { &ioButton, &loadButton, &linkButton, &lockButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        addChildComponent (button);
    }

    setColour (StyleSheet::seedColourId, m);

    // These three start hidden and transparent; showAtOnce brings them to full opacity when they
    // are wanted. The lock stays visible, as it is what tells a pinned container.
    for (auto* button : { &ioButton, &loadButton, &linkButton })
    {
        button->setVisible (false);
        button->setAlpha (0.0f);
    }
    lockButton.setVisible (true);
}

ModRow::ModContainer::~ModContainer()
{
    // Passing false stops a running fade where it is instead of jumping to its end.
    for (auto* button : { &ioButton, &loadButton, &linkButton, &lockButton })
        juce::Desktop::getInstance().getAnimator().cancelAnimation (button, false);
    // The style sheet has to go last: the container lets go of it first, then the editor, which
    // may still draw with it as a child, is deleted.
    setLookAndFeel (nullptr);
    editor.reset();
    ownStyle.reset();
}

void ModRow::ModContainer::setModulator (juce::ReferenceCountedObjectPtr<AutoMod> modulator)
{
    mod = std::move (modulator);

    // The new editor is made while the old one is still held; the old one leaves the child list
    // and is deleted by the assignment below.
    std::unique_ptr<juce::Component> replacement (mod->getEditor());
    if (editor != nullptr)
        removeChildComponent (editor.get());
    editor = std::move (replacement);
    if (editor != nullptr)
        addAndMakeVisible (*editor);

    // Called directly because the container's own size has not changed, so nothing else would give
    // the new editor its bounds.
    resized();
}

ModRow* ModRow::ModContainer::getRow() const
{
    // The direct parent is the strip inside the viewport, so the row is found by walking up. The
    // result is null until the container has been added to it, as during construction.
    return findParentComponentOfClass<ModRow>();
}

bool ModRow::ModContainer::isFocused() const
{
    auto* row = getRow();
    return row != nullptr && row->getFocusedMod() == mod.get();
}

void ModRow::ModContainer::setSqueezed (bool shownNarrow)
{
    // The row calls this at every layout; exchange returns the previous value, so the work is done
    // on a real change. The layout must follow the flag because showsEditor depends on it.
    if (std::exchange (squeezed, shownNarrow) != shownNarrow)
    {
        resized();
        repaint();
    }
}

void ModRow::ModContainer::load()
{
    auto* row = getRow();
    if (row == nullptr || mod->builtIn)
        return;

    // Clearing takes two presses: the first empties a filled slot but keeps it in the list, the
    // next one, on the empty slot, removes it. Built-in modulators are turned away above for both.
    if (mod->getType() != AutoMod::NONE)
    {
        mod->setType (AutoMod::NONE);
        if (sharedData->linkingMod.get() == mod.get())
            sharedData->linkingMod = nullptr;
        row->rebuildEditors();
        return;
    }

    // A negative index means the modulator is no longer in the processor's list. The container
    // itself goes when the row next reconciles, as the counts then differ.
    if (const auto index = ModLinking::slotOf (*row->getProcessor(), *mod); index >= 0)
        row->getProcessor()->removeMod (index);
}

// Links this container's own modulator, whichever one the row has focused. A null parameter, or a
// container outside a row, does nothing.
void ModRow::ModContainer::linkFocusedModTo (MidiParam* param, bool toggle)
{
    if (param == nullptr)
        return;

    if (auto* row = getRow())
        ModLinking::link (*row->getProcessor(), *mod, param, toggle);
}

void ModRow::ModContainer::mouseDown (const juce::MouseEvent& e)
{
    // Another tile took the link over: its presses are no longer this one's to hear.
    if (sharedData->linkingMod.get() != mod.get())
        linkPresses.setListening (false);

    auto* row = getRow();
    if (ModLinking::handleTilePress (*sharedData, row != nullptr ? row->getProcessor() : nullptr, *mod, e, linkButton))
        updateButtonVisibility();
}

void ModRow::ModContainer::updateButtonVisibility()
{
    const auto active = ModPainting::isActive (*mod);

    // True also over the container's children, so moving onto a button does not count as leaving
    // and start the fades.
    if (isMouseOver (true))
    {
        ModPainting::showAtOnce (ioButton, true);
        ModPainting::showAtOnce (linkButton, active);
        // Link and load share one corner, so their conditions exclude each other: a filled slot
        // offers link while enabled and load while switched off.
        ModPainting::showAtOnce (loadButton, mod->getType() != AutoMod::NONE && ! mod->enabled.load() && ! mod->builtIn);
        return;
    }

    ModPainting::fadeOut (ioButton);
    ModPainting::fadeOut (loadButton);

    // Another tile may have taken the link over, so the state comes from the shared data. Without
    // notification, or onClick would arm or disarm again. An armed link button stays visible after
    // the mouse has left.
    linkButton.setToggleState (sharedData->linkingMod.get() == mod.get(), juce::dontSendNotification);
    if (linkButton.getToggleState() && active)
        ModPainting::showAtOnce (linkButton, true);
    else
        ModPainting::fadeOut (linkButton);
}

void ModRow::ModContainer::resized()
{
    const auto w = getWidth(), h = getHeight();

    ioButton.setBounds (3, 3, 17, 17);
    lockButton.setBounds (20, 3, 17, 17);
    linkButton.setBounds (w - 20, 3, 17, 17);
    loadButton.setBounds (w - 20, 3, 17, 17);

    if (mod->getType() == AutoMod::NONE)
    {
        ModPainting::showAtOnce (loadButton, true);
        // In an empty slot the button moves from the corner to the middle: at 100 x 210 its top
        // left is at 40, 95.
        loadButton.setBounds (w / 2 - 10, h / 2 - 10, 20, 20);
    }

    if (editor != nullptr)
    {
        // A narrow container hides its editor but keeps it, so it need not be made again on
        // widening. The top of 22 clears the switches, which end at 20.
        editor->setVisible (showsEditor());
        editor->setBounds (4, 22, w - 8, h - 24);
    }
}

int ModRow::ModContainer::getTitleTop() const
{
    // Along the top between the switches at its corners ("IO" and "lock" on the left, "link"
    // or "load" on the right) where it stands clear of them; under them where it would not,
    // in a narrow container, which shows no editor there.
    const auto title = ModPainting::kindLabel (mod->getType(), true);
    const auto half = ModPainting::tileLabelFont().getStringWidthFloat (title) / 2.0f;
    const auto centre = (float) getWidth() / 2.0f;
    // At the narrow width of 100 the lock ends at 37 and the link starts at 80, so with a centre
    // of 50 a title up to 22 pixels wide stays on top. The buttons must already have been placed
    // by resized.
    const auto clear = centre - half >= (float) lockButton.getRight() + 2.0f && centre + half <= (float) linkButton.getX() - 2.0f;
    return clear || showsEditor() ? 4 : 22;
}

bool ModRow::ModContainer::hasNewFrame()
{
    const auto focused = isFocused();
    // The same condition as in paint, so output that is not drawn causes no frames. Whatever else
    // paint comes to depend on has to join the digest too, or its changes will not show.
    const auto traced = ModPainting::isActive (*mod) && ! showsEditor();
    digest.add (focused).add (isPinned()).add (squeezed);
    ModPainting::addToDigest (digest, *mod, traced);
    return digest.changed();
}

void ModRow::ModContainer::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (h < 15 || w < 40)
        return;

    const auto ink = ModPainting::paintTileFace (g, *mod, w, h, isFocused());
    ModPainting::paintTileLabel (g, *mod, ink, w, true, getTitleTop());

    // The trace takes the lower half: at a height of 210 it runs from 99 to 196. At a height of 15
    // its own height comes to -1 and nothing is drawn.
    if (ModPainting::isActive (*mod) && ! showsEditor())
        ModPainting::paintOutputTrace (g, mod->getLatestData(),
                                       { 4.0f, (float) (h / 2 - 6), (float) (w - 8), (float) (h / 2 - 8) }, mod->colour);
}

//==============================================================================
ModRow::ModRow (InternalPlugin* processorToShow)
    : DisplayTimer (static_cast<juce::Component&> (*this)), processor (processorToShow)
{
    jassert (processor != nullptr);

    addButton.getProperties().set ("square", true);
    addButton.getProperties().set ("alwaysOn", true);
    addButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkgrey);
    addButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    addButton.setTooltip ("Add a modulator (at most " + juce::String (InternalPlugin::maxModSlots) + ")");
    addButton.onClick = [this]
    {
        // The new slot may have no container yet. Its index then matches nothing in the layout
        // below and stays pending until rebuildEditors has added the container.
        if (auto added = processor->addMod (AutoMod::NONE))
            slotToReveal = ModLinking::slotOf (*processor, *added);
        refreshUI();
    };

    // The strip is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&strip, false);
    viewport.setScrollBarsShown (false, true);
    viewport.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (viewport);
    addAndMakeVisible (addButton);

    // Comes after the viewport is set up, since start sets the size and so runs resized. The first
    // containers arrive with the rebuild it posts; until then the row shows "+" alone.
    ModSlotFollowing::start (*this, *processor);
    startTimer (100);
    refreshUI();
}

ModRow::~ModRow()
{
    // Listening ends first, so no broadcast reaches a row that is being taken apart. The
    // containers then go while the strip that holds them still exists.
    ModSlotFollowing::stop (*processor, *this, *this);

    for (auto* c : containers)
        juce::Desktop::getInstance().getAnimator().cancelAnimation (c, false);
    for (int i = containers.size(); --i >= 0;)
        containers.remove (i);
}

void ModRow::rebuildEditors()
{
    // The slot list is left alone during a load or save; a later broadcast or timer tick brings
    // the row up to date.
    if (processor->isLoadingOrSaving())
        return;

    for (int i = 0; i < processor->getNumMods(); ++i)
    {
        auto mod = processor->getMod (i);
        if (mod == nullptr)
            continue;

        // Containers are appended in slot order, which keeps a container's index equal to its
        // slot's.
        if (i == containers.size())
            strip.addAndMakeVisible (containers.add (new ModContainer (mod)));

        auto* container = containers[i];
        if (! mod->rebuild && container->mod == mod)
            continue;

        if (mod->rebuild)
            processor->setMod (i, mod->getType());

        // setMod may have put another object in the slot, so the slot is read again. A container
        // already holding the current modulator keeps its editor.
        if (auto current = processor->getMod (i); current != nullptr && current != container->mod)
            container->setModulator (current);
    }

    // Containers were refilled by index above, so the surplus is at the end. When slot 1 of 4 is
    // removed, containers 1 and 2 take over the modulators that followed and the fourth container
    // goes.
    while (containers.size() > processor->getNumMods())
    {
        auto* last = containers.getLast();
        juce::Desktop::getInstance().getAnimator().cancelAnimation (last, false);
        strip.removeChildComponent (last);
        containers.removeLast();
    }

    for (int j = 0; j < containers.size(); ++j)
    {
        if (containers[j]->getParentComponent() != &strip)
            strip.addAndMakeVisible (containers[j]);
        if (auto mod = processor->getMod (j))
            containers[j]->setColour (juce::TextButton::buttonColourId, mod->colour);
    }

    updateAddButton();
    resized();
    repaint();
}

void ModRow::updateAddButton()
{
    addButton.setEnabled (processor->getNumMods() < InternalPlugin::maxModSlots);
}

// Updates colours, visibility and layout of the containers there are; adding and dropping them is
// left to rebuildEditors.
void ModRow::refreshUI()
{
    if (processor->isLoadingOrSaving())
        return;

    addButton.setVisible (true);
    updateAddButton();
    for (int i = 0; i < containers.size(); ++i)
    {
        containers[i]->setVisible (true);
        // A container past the slot list waits for the next reconciliation to go.
        if (auto mod = processor->getMod (i))
            containers[i]->setColour (juce::TextButton::buttonColourId, mod->colour);
        containers[i]->repaint();
    }

    resized();
    repaint();
}

void ModRow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildEditors();
}

void ModRow::timerCallback()
{
    // Catches a changed slot count or a modulator flagged for rebuilding, stopping at the first
    // hit. An unflagged swap at the same count does not show here and relies on a broadcast.
    bool due = processor->getNumMods() != containers.size();
    for (int i = 0; i < processor->getNumMods() && ! due; ++i)
        if (auto mod = processor->getMod (i))
            due = mod->rebuild.load();

    if (due)
        rebuildEditors();
}

void ModRow::mouseDown (const juce::MouseEvent& e)
{
    // The row hears presses on its nested children, so the original component tells where one
    // landed. A press on a button or inside an editor fails the cast and leaves the focus alone.
    auto* container = dynamic_cast<ModContainer*> (e.originalComponent);
    if (container == nullptr || ! containers.contains (container))
        return;

    focusedMod = container->mod.get();
    resized();
}

ModRow::Layout ModRow::layOut (const std::vector<bool>& pinned, int focused, int rowWidth)
{
    const auto n = (int) pinned.size();
    Layout layout { std::vector<int> ((size_t) n, narrowWidth), std::vector<bool> ((size_t) n, false) };

    std::vector<bool> wide (pinned);
    if (focused >= 0 && focused < n)
        wide[(size_t) focused] = true;

    // What the containers may take: the row less "+" and a gap after each container.
    const auto room = rowWidth - addButtonWidth - n * gap;

    // Each pass turns one wide container narrow, so the loop ends. Three pinned containers in a
    // row of 700 leave 674, or 224 each. At 600 they would get 191, below 200, so the last turns
    // narrow and the widths become 237, 237 and 100.
    for (;;)
    {
        const auto wideCount = (int) std::count (wide.begin(), wide.end(), true);
        const auto narrowCount = n - wideCount;
        const auto forWide = room - narrowCount * narrowWidth;

        auto wideShown = wideWidth;
        if (wideCount > 0)
            wideShown = juce::jmin (wideWidth, forWide / wideCount);

        // With no wide container left there is no width to test, just whether the narrow ones fit.
        if (wideCount == 0 ? forWide >= 0 : wideShown >= narrowestWide)
        {
            for (int i = 0; i < n; ++i)
                layout.widths[(size_t) i] = wide[(size_t) i] ? wideShown : narrowWidth;
            return layout;
        }

        // Too little room: the last pinned container that is not focused shows narrow.
        auto last = n;
        // Ends at -1 when no wide container but the focused one is left to give way.
        while (--last >= 0 && (! wide[(size_t) last] || last == focused)) {}

        if (last < 0)
            break;

        wide[(size_t) last] = false;
        layout.squeezed[(size_t) last] = true;
    }

    // More containers than fit even at their narrow width: narrower, their titles and switches
    // would run into each other, so they keep their widths and the row scrolls.
    for (int i = 0; i < n; ++i)
        layout.widths[(size_t) i] = wide[(size_t) i] ? wideWidth : narrowWidth;
    layout.scrolls = true;
    return layout;
}

void ModRow::resized()
{
    std::vector<bool> pinned;
    auto focused = -1;
    for (auto* c : containers)
    {
        if (c->mod.get() == focusedMod.get())
            focused = (int) pinned.size();
        pinned.push_back (c->isPinned());
    }

    const auto layout = layOut (pinned, focused, getWidth());

    auto total = 0;
    for (auto width : layout.widths)
        total += width + gap;

    auto x = 0;
    auto h = getHeight();

    if (layout.scrolls)
    {
        // The containers scroll behind a bar; "+" stays at the row's right end.
        viewport.setBounds (0, 0, juce::jmax (0, getWidth() - addButtonWidth - gap), h);
        h = juce::jmax (0, h - scrollBarThickness);
        // Sets the size alone, so the strip keeps its scroll position; the other branch puts it
        // back at the origin.
        strip.setSize (total, h);
        addButton.setBounds (getWidth() - addButtonWidth, 0, addButtonWidth, getHeight());
    }
    else
    {
        // Centred as a whole, "+" included.
        viewport.setBounds (getLocalBounds());
        strip.setBounds (getLocalBounds());
        // Two containers of 250 in a row of 800 total 504 with their gaps, 524 with "+", so they
        // start at 138.
        x = getWidth() / 2 - (containers.isEmpty() ? addButtonWidth / 2 : (total + addButtonWidth) / 2);
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();

    for (int i = 0; i < containers.size(); ++i)
    {
        auto* c = containers[i];
        c->setSqueezed (layout.squeezed[(size_t) i]);
        const juce::Rectangle<int> target (x, 0, layout.widths[(size_t) i], h);

        if (i == slotToReveal)
        {
            // A slot just added comes into view.
            const auto viewX = viewport.getViewPositionX();
            // Works from the target, as the container itself may still be on its way there. The
            // strip already has its new width, so the view can reach it, and moves no further than
            // needed.
            if (target.getRight() > viewX + viewport.getViewWidth())
                viewport.setViewPosition (target.getRight() - viewport.getViewWidth(), 0);
            else if (target.getX() < viewX)
                viewport.setViewPosition (target.getX(), 0);
            slotToReveal = -1;
        }

        // An animation toward an older target may still be running and would carry the container
        // off again. setBounds changes nothing here, so resized is called to show or hide the
        // editor after a change of focus.
        if (c->getBounds() == target)
        {
            animator.cancelAnimation (c, false);
            c->setBounds (target);
            c->resized();
        }
        else
        {
            animator.animateComponent (c, target, 1.0f, resizeMs, false, 1.0, 0.5);
        }

        x += target.getWidth() + gap;
    }

    // x now lies past the last container's gap.
    if (! layout.scrolls)
        addButton.setBounds (x, 0, addButtonWidth, h);
}

void ModRow::paint (juce::Graphics& g)
{
    const auto panel = findColour (StyleSheet::panelColourId);
    // The clear end is the panel colour at zero alpha, so the blend changes opacity alone and
    // brings in no other tint.
    g.setGradientFill (juce::ColourGradient (panel.withAlpha (0.0f), 0.0f, 0.0f, panel, 0.0f, (float) getHeight(), false));
    g.fillAll();
}
