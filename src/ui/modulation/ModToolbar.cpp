/*
 * Keeps a row of tiles in step with the processor's modulator slots and turns presses on them into
 * changes of those modulators. Slot changes arrive through changeListenerCallback, with
 * timerCallback as a second route; rebuildEditors matches the tiles to the slots and hands over to
 * refreshUI, which sets focus and colours and ends in resized, where the pager picks the tiles to
 * show. A tile's own mouseDown deals with linking, the strip's with the corners and the centre.
 * The tiles agree on which modulator is being linked through sharedData->linkingMod.
 */
#include "ModToolbar.h"

#include "ModLinking.h"
#include "ModPainting.h"
#include "ModSlotFollowing.h"
#include "framework/InternalPlugin.h"
#include "ui/style/CustomMenuItem.h"
#include "ui/style/StyleSheet.h"

namespace
{

    // Takes the icon as a pointer to member, so the style sheet is looked up and tested for null
    // in one place. Without a style sheet the path stays empty and the icon draws nothing.
    // DrawableButton::setImages copies what it is given, so callers may let the result die at the
    // end of the statement.
    std::unique_ptr<juce::DrawablePath> strokedIcon (juce::DrawablePath StyleSheet::* icon, juce::Colour colour, float thickness)
    {
        auto d = std::make_unique<juce::DrawablePath>();
        if (auto* style = StyleSheet::getDefault())
            d->setPath ((style->*icon).getPath());
        d->setFill (juce::Colours::transparentBlack);
        d->setStrokeFill (colour);
        d->setStrokeThickness (thickness);
        return d;
    }
}

void myMenuCallback (int result, juce::ReferenceCountedObjectPtr<AutoMod> mod)
{
    // The menu uses the AutoMod kinds as item ids, so the result casts straight back to a kind.
    if (result != -1 && mod != nullptr)
        mod->setType ((AutoMod::MOD_TYPE) result);
}

//==============================================================================
ModToolbar::ModSelector::ModSelector (juce::ReferenceCountedObjectPtr<AutoMod> modulator)
    : mod (std::move (modulator))
{
    // Reports a new frame only when the digest of what the tile shows has changed. The toggle
    // state is added by hand because addToDigest is given only the modulator and its active state.
    proxy.hasNewFrame = [this]
    {
        if (mod == nullptr)
            return false;

        proxy.digest.add (getToggleState());
        ModPainting::addToDigest (proxy.digest, *mod, ModPainting::isActive (*mod));
        return proxy.digest.changed();
    };

    if (auto* style = StyleSheet::getDefault())
        emptyIcon.setPath (style->saveIcon.getPath());
    // Grey is only the starting colour: paint sets the tile's ink before it draws the icon.
    emptyIcon.setStrokeFill (juce::Colours::grey);
    emptyIcon.setStrokeType (juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    emptyIcon.setFill (juce::Colours::transparentBlack);

    const auto colour = mod != nullptr ? mod->colour : juce::Colours::grey;

    // The fifth image is the one for the toggled-on state; the null ones for hover and press fall
    // back on the first.
    ioButton.setImages (strokedIcon (&StyleSheet::powerIcon, juce::Colours::grey, 1.3f).get(), nullptr, nullptr, nullptr,
                        strokedIcon (&StyleSheet::powerIcon, colour.interpolatedWith (juce::Colours::white, 0.55f), 1.2f).get());
    ioButton.setClickingTogglesState (true);
    ioButton.setToggleState (mod != nullptr && ModPainting::isActive (*mod), juce::dontSendNotification);
    // The click has already flipped the toggle when this runs, so getToggleState gives the state
    // wanted now.
    ioButton.onClick = [this]
    {
        if (mod != nullptr)
            mod->enabled = ioButton.getToggleState();
        updateButtonVisibility();
        repaint();
    };

    configButton.setImages (strokedIcon (&StyleSheet::settingsIcon, juce::Colours::white, 2.0f).get());
    configButton.onClick = [this]
    {
        if (mod != nullptr && ModPainting::isActive (*mod))
            if (auto* toolbar = getToolbar())
                toolbar->showPanel (*mod);
    };

    linkButton.setImages (strokedIcon (&StyleSheet::linkIcon, colour.withBrightness (0.5f).withSaturation (0.15f), 1.2f).get(),
                          nullptr, nullptr, nullptr,
                          strokedIcon (&StyleSheet::linkIcon, colour.withLightness (0.66f), 1.2f).get());
    linkButton.setClickingTogglesState (true);
    // Arming and listening go together: while the link is armed, linkPresses passes the presses it
    // hears to this tile's mouseDown, which may complete the link.
    linkButton.onClick = [this]
    {
        if (mod != nullptr)
            ModLinking::setArmed (*sharedData, *mod, linkButton.getToggleState());
        linkPresses.setListening (mod != nullptr && linkButton.getToggleState());
        updateButtonVisibility();
    };

    // Added without being made visible: the buttons stay hidden until updateButtonVisibility shows
    // them.
    for (auto* b : { &ioButton, &configButton, &linkButton })
    {
        b->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
        addChildComponent (b);
    }
}

ModToolbar::ModSelector::~ModSelector() = default;

ModToolbar* ModToolbar::ModSelector::getToolbar() const
{
    return findParentComponentOfClass<ModToolbar>();
}

// Does nothing on a tile outside a ModToolbar, since the processor that owns the link is reached
// through the strip.
void ModToolbar::ModSelector::linkFocusedModTo (MidiParam* param, bool toggle)
{
    if (param == nullptr || mod == nullptr)
        return;

    if (auto* toolbar = getToolbar())
        ModLinking::link (*toolbar->getProcessor(), *mod, param, toggle);
}

// Runs for presses on the tile and for those linkPresses hears elsewhere. Listening is ended
// before the null test, so that a tile without a modulator stops hearing them too.
void ModToolbar::ModSelector::mouseDown (const juce::MouseEvent& e)
{
    // Another tile took the link over (or the tile lost its modulator): its presses are no
    // longer this one's to hear.
    if (mod == nullptr || sharedData->linkingMod.get() != mod.get())
        linkPresses.setListening (false);

    if (mod == nullptr)
        return;

    auto* toolbar = getToolbar();
    if (ModLinking::handleTilePress (*sharedData, toolbar != nullptr ? toolbar->getProcessor() : nullptr, *mod, e, linkButton))
        updateButtonVisibility();
}

void ModToolbar::ModSelector::updateButtonVisibility()
{
    if (mod == nullptr)
        return;

    // Passing true counts the child buttons as part of the tile; otherwise moving the pointer onto
    // a button would fade it out from under the pointer.
    if (isMouseOver (true))
    {
        ModPainting::showAtOnce (ioButton);
        ModPainting::showAtOnce (linkButton);
        if (mod->getType() != AutoMod::NONE)
            ModPainting::showAtOnce (configButton);
        else
            configButton.setVisible (false);
        return;
    }

    ModPainting::fadeOut (ioButton);
    ModPainting::fadeOut (configButton);

    // Another tile may have taken or ended the link, so the toggle is read back from the shared
    // state, without a notification that would run onClick and arm it again. The armed tile keeps
    // its link button in view after the pointer has left.
    linkButton.setToggleState (sharedData->linkingMod.get() == mod.get(), juce::dontSendNotification);
    if (linkButton.getToggleState())
        ModPainting::showAtOnce (linkButton);
    else
        ModPainting::fadeOut (linkButton);
}

// Each button ends 19 pixels in from its corner (4 of margin and 15 of button), inside the
// 20-pixel corners that ModToolbar::mouseDown tests. Change the two together.
void ModToolbar::ModSelector::resized()
{
    const auto w = getWidth(), h = getHeight();
    ioButton.setBounds (4, 4, 15, 15);
    configButton.setBounds (w - 15 - 4, 4, 15, 15);
    linkButton.setBounds (4, h - 15 - 4, 15, 15);
}

void ModToolbar::ModSelector::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (h < 15 || w < 40 || mod == nullptr)
        return;

    const auto ink = ModPainting::paintTileFace (g, *mod, w, h, getToggleState());

    if (mod->getType() == AutoMod::NONE)
    {
        emptyIcon.setStrokeFill (ink);
        emptyIcon.drawWithin (g, { (float) (w / 2 - 10), (float) (h / 2 - 10), 20.0f, 20.0f }, juce::RectanglePlacement::centred, 0.8f);
    }

    ModPainting::paintTileLabel (g, *mod, ink, w, false);

    // The trace fills the lower half above a bottom margin: in a tile 80 high it starts at 34 and
    // is 32 high, so it ends at 66.
    if (ModPainting::isActive (*mod))
        ModPainting::paintOutputTrace (g, mod->getLatestData(),
                                       { 4.0f, (float) (h / 2 - 6), (float) (w - 8), (float) (h / 2 - 8) }, mod->colour);
}

//==============================================================================
ModToolbar::ModToolbar (InternalPlugin* processorToShow)
    : DisplayTimer (static_cast<juce::Component&> (*this)), recorder (processorToShow), processor (processorToShow)
{
    jassert (processor != nullptr);

    addAndMakeVisible (recorder);
    for (auto* b : { &pager.nextButton, &pager.prevButton, &pager.addButton })
    {
        b->getProperties().set ("square", true);
        b->getProperties().set ("alwaysOn", true);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkgrey);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        addAndMakeVisible (b);
    }
    pager.prevButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    pager.addButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    // The focus is set before refreshUI, which finds one slot more than there are tiles, builds
    // the missing tile and shows it focused.
    pager.wire (*processor, [this] { resized(); }, [this] (int newSlot)
    {
        focusedIndex = newSlot;
        refreshUI();
    });

    ModSlotFollowing::start (*this, *processor);
    startTimer (100);
    refreshUI();
}

// Following stops first, so no slot change can reach the strip while its tiles go. They are
// deleted from the last down, which keeps the remaining indices valid.
ModToolbar::~ModToolbar()
{
    ModSlotFollowing::stop (*processor, *this, *this);
    for (int i = selectors.size(); --i >= 0;)
        selectors.remove (i);
}

juce::PopupMenu ModToolbar::buildTypeMenu()
{
    struct Item
    {
        const char* label;
        int kind;
        const char* title;
        juce::DrawablePath StyleSheet::* icon;
    };

    // The order here is the order in the menu. The kind doubles as the item id, which
    // myMenuCallback relies on.
    static const Item items[] = { { "LFO", AutoMod::LFO, "LFO Mod", &StyleSheet::lfoIcon },
                                  { "ADSR", AutoMod::ADSR, "ADSR Mod", &StyleSheet::envelopeIcon },
                                  { "Step Seq", AutoMod::STEP_SEQUENCE, "Step Mod", &StyleSheet::stepsIcon },
                                  { "Curve", AutoMod::CURVE, "Curve Mod", &StyleSheet::followerIcon },
                                  { "Meta", AutoMod::META, "Meta Mod", &StyleSheet::powerIcon },
                                  { "Env Follower", AutoMod::ENV_FOLLOWER, "Envelope Mod", &StyleSheet::followerIcon } };

    const juce::DrawablePath none;
    auto* style = StyleSheet::getDefault();

    juce::PopupMenu menu;
    for (const auto& item : items)
        menu.addCustomItem (item.kind, std::make_unique<CustomMenuItem> (style != nullptr ? &(style->*item.icon) : &none, item.label, 0),
                            nullptr, item.title);
    return menu;
}

// A negative slot means the modulator is no longer in the processor's list; the panel is then not
// opened.
void ModToolbar::showPanel (AutoMod& mod)
{
    const auto slot = ModLinking::slotOf (*processor, mod);
    if (slot >= 0 && onShowPanel)
        onShowPanel (slot);
}

//==============================================================================
void ModToolbar::rebuildEditors()
{
    // With no list to show, the tiles stay as they are.
    const auto slots = ModSlotFollowing::slotsToShow (*processor);
    if (slots == nullptr)
        return;

    // Tiles are matched by modulator, so those that stay keep their state. With tiles A, B, C and
    // slots B, C, the moves give B, A, C and then B, C, A, and removeLast drops A.
    ModTilePager::matchToSlots (
        *this, slots->slots, selectors,
        [this] (int index, AutoMod::Ptr mod) { addAndMakeVisible (selectors.insert (index, new ModSelector (mod))); },
        [this] (int from, int to) { selectors.move (from, to); },
        [this]
        {
            removeChildComponent (selectors.getLast());
            selectors.removeLast();
        },
        [this] (int index)
        {
            focusedIndex = index;
            refreshUI();
        });

    refreshUI();
}

void ModToolbar::refreshUI()
{
    if (processor->isLoadingOrSaving())
        return;

    // rebuildEditors calls back here once the tiles match, so this pass ends at once. Only the
    // count is compared: slots reordered without a change of number are picked up by
    // changeListenerCallback instead.
    if (processor->getNumMods() != selectors.size())
    {
        rebuildEditors();
        return;
    }

    pager.addButton.setVisible (true);
    for (int i = 0; i < selectors.size(); ++i)
    {
        auto* tile = selectors[i];
        // Makes even the tiles of other pages visible; resized below must follow, as its layOut
        // hides those off the page again.
        tile->setVisible (true);
        tile->setToggleState (i == focusedIndex, juce::dontSendNotification);
        if (tile->mod != nullptr)
            tile->setColour (juce::TextButton::buttonColourId, tile->mod->colour);
        tile->repaint();
    }

    resized();
    repaint();
}

void ModToolbar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildEditors();
}

// Catches a slot count that has drifted from the tiles, but only if the last touched parameter is
// this processor's. sharedData is one object for its holders, so the parameter may belong to
// another processor and is looked for by address.
void ModToolbar::timerCallback()
{
    auto* touched = sharedData->lastTouchedParam.get();
    if (touched == nullptr || processor->isLoadingOrSaving() || processor->getNumMods() == selectors.size())
        return;

    for (int i = 0; i < processor->getNumParams(); ++i)
        if (processor->getControlParameter (i) == touched)
        {
            rebuildEditors();
            return;
        }
}

//==============================================================================
void ModToolbar::mouseDown (const juce::MouseEvent& e)
{
    // A press on one of a tile's buttons has that button as its original component, fails the cast
    // and is left to the button's onClick.
    auto* tile = dynamic_cast<ModSelector*> (e.originalComponent);
    if (tile == nullptr || ! selectors.contains (tile) || tile->mod == nullptr)
        return;

    const auto at = e.getEventRelativeTo (tile).getPosition();
    const auto w = tile->getWidth(), h = tile->getHeight();
    // A counted copy keeps the modulator alive while the menu is open and when removeMod below
    // takes it out of its slot.
    auto mod = tile->mod;

    // The centre is a square reaching 20 pixels each way: in a tile 100 wide it spans x from 30 to
    // 70, clear of the corners, which end at 20 and begin at 80.
    if (mod->getType() == AutoMod::NONE && std::abs (at.x - w / 2) <= 20 && std::abs (at.y - h / 2) <= 20)
        buildTypeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (tile),
                                       [mod] (int result) { myMenuCallback (result, mod); });

    tile->setToggleState (true, juce::dontSendNotification);

    if (at.x <= 20 && at.y <= 20)
        mod->enabled = ! ModPainting::isActive (*mod);

    if (at.x >= w - 20 && at.y <= 20)
    {
        if (ModPainting::isActive (*mod))
        {
            showPanel (*mod);
        }
        else if (const auto index = ModLinking::slotOf (*processor, *mod); index >= 0)
        {
            if (mod->getType() != AutoMod::NONE)
                processor->setMod (index, AutoMod::NONE);
            else
                processor->removeMod (index);
        }
    }

    refreshUI();
}

//==============================================================================
void ModToolbar::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto side = (float) juce::jmax (h, 80);

    recorder.setBounds (0, h / 2, (int) side, h / 2);

    // One side goes to the recorder and as much is left free at the right. A strip 600 by 60 has a
    // side of 80, so 432 pixels remain and n is 4.
    const auto a = (float) w - 2.0f * side - 8.0f;
    const auto n = (int) (a / 100.0f);
    // With room for no tile the pager is not asked, and the tiles keep their last bounds.
    if (n <= 0)
        return;

    ModTilePager::Geometry geometry;
    geometry.x = (float) recorder.getRight() + 4.0f;
    geometry.width = a;
    geometry.shown = n;
    geometry.prevStep = 17.0f;
    geometry.nextInset = 2.0f;
    geometry.buttonHeight = geometry.tileHeight = geometry.addHeight = h;
    pager.layOut (geometry, selectors);
}

// The recorder takes the lower half of the strip's left end; its title is drawn in the half above
// it.
void ModToolbar::paint (juce::Graphics& g)
{
    const auto panel = findColour (StyleSheet::panelColourId);
    g.setGradientFill (juce::ColourGradient (panel.withAlpha (0.0f), 0.0f, 0.0f, panel, 0.0f, (float) getHeight(), false));
    g.fillAll();

    g.setColour (findColour (StyleSheet::textColourId).withAlpha (0.66f));
    g.setFont (juce::Font (11.0f, juce::Font::italic));
    g.drawText ("Recorder", recorder.getX(), 0, recorder.getWidth(), getHeight() / 2, juce::Justification::centred, true);
}
