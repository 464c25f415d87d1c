/*
 * Turns an effect slot into controls: a selector that opens the plug-in menu, the picture of an XY
 * pad and a panel that changes layout with its size. Selector and panel listen to the slot for
 * changes, and a menu choice or a drop ends in the slot's loadPlugin(). A change message takes the
 * panel to refreshUI(), which relinks the sliders and calls resized() to pick a layout. The mini
 * and slider layouts, when short of a slider, add one and call refreshUI() again; this ends
 * because each round adds a slider and the number needed is limited.
 */
#include "EffectsPanel.h"

#include "presets/views/PresetBrowserLayout.h"
#include "framework/InternalPlugin.h"
#include "ui/style/Screen.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"

namespace
{
    void setButtonIcon (juce::DrawableButton& b, const juce::DrawablePath* icon)
    {
        if (icon != nullptr)
            b.setImages (icon, nullptr, nullptr, nullptr, icon);
    }

    // The numbers are KnownPluginList::SortMethod values, since myMenuCallback() casts them
    // straight back to that type. Sorting by format, 4, is not offered.
    constexpr std::pair<int, const char*> sortItems[] = { { 1, "ABC" }, { 2, "Category" }, { 3, "Manufacturer" }, { 5, "Folder" } };
}

//==============================================================================
void paintAsSmallContainer (juce::Graphics& g, juce::Component* c)
{
    auto fill = c->findColour (StyleSheet::panelColourId);
    auto outline = c->findColour (StyleSheet::strongPanelColourId);

    // This factor and the desktop one multiply: a brightness of 0.2 becomes 0.26 under the mouse
    // and 0.39 if the component is also on the desktop. Passing true counts the mouse over a child
    // as over the container.
    if (c->isMouseOverOrDragging (true))
    {
        fill = fill.withMultipliedBrightness (1.3f);
        outline = outline.withMultipliedBrightness (1.3f);
    }

    if (c->isOnDesktop())
    {
        fill = fill.withMultipliedBrightness (1.5f);
        outline = outline.withMultipliedBrightness (1.5f);
    }

    const auto w = (float) c->getWidth(), h = (float) c->getHeight();
    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f, 1.0f);
}

//==============================================================================
EffectSelector::EffectSelector (PluginReferencer* s) : slot (s)
{
    if (slot != nullptr)
        slot->addChangeListener (this);
}

EffectSelector::~EffectSelector()
{
    if (slot != nullptr)
        slot->removeChangeListener (this);
}

juce::String EffectSelector::getDisplayedText() const
{
    if (slot == nullptr)
        return " - ";

    if (slot->getEffect() == nullptr)
        return "<load>";

    return slot->getEffect()->getName();
}

void EffectSelector::paint (juce::Graphics& g)
{
    refreshColors();
    const auto w = getWidth(), h = getHeight();

    g.setColour (findColour (StyleSheet::backgroundColourId));
    g.fillRect (getLocalBounds().reduced (1));

    // The menu arrow sits in the right-hand square; a name, however long, ends a few pixels
    // before the arrow's left corner rather than running into it.
    const auto f = (float) juce::jmin (w, h);
    const auto x0 = (float) w - f;
    const auto arrowLeft = (int) (x0 + 0.3f * f);
    // The right edge falls at arrowLeft - arrowGap: a 100 by 15 selector has f = 15, x0 = 85 and
    // arrowLeft = 89, cut down from 89.5. A selector too narrow for text gets an area of width 0
    // instead of a negative one.
    const juce::Rectangle<int> textArea (3, 2, juce::jmax (0, arrowLeft - arrowGap - 3), h - 4);

    g.setColour (findColour (StyleSheet::textColourId));
    const auto text = getDisplayedText();

    // The name "Effect" is treated as a placeholder, like the texts for a missing slot or effect,
    // and drawn as large as the height allows. Other names get an italic font of height 12 and may
    // be squeezed to half their width before they are shortened.
    if (slot == nullptr || slot->getEffect() == nullptr || text == "Effect")
    {
        g.setFont ((float) (h - 3));
        g.drawText (text, textArea, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1, 0.5f);
    }

    juce::Path arrow;
    arrow.addTriangle (x0 + 0.5f * f, 0.65f * f, x0 + 0.7f * f, 0.45f * f, x0 + 0.3f * f, 0.45f * f);
    const auto alpha = isEnabled() ? 0.15f : 0.15f * 0.3f;
    g.setColour (findColour (StyleSheet::textColourId).withAlpha (alpha));
    g.fillPath (arrow);
}

juce::PopupMenu EffectSelector::buildEffectsMenu()
{
    juce::SharedResourcePointer<MySharedData> sharedData;
    const auto sortBy = PluginReferencer::getSortBy();

    juce::PopupMenu menu;
    juce::KnownPluginList::addToMenu (menu, sharedData->getEffectsList(), sortBy, juce::String());
    menu.addSeparator();
    // A command item makes the menu invoke the command itself, so myMenuCallback() has nothing to
    // do for this id.
    menu.addCommandItem (&sharedData->getCommandManager(), manageCommandId);

    juce::PopupMenu sortMenu;
    // Each id is sortIdBase plus the method, Folder being sortIdBase + 5, and the callback
    // subtracts the base again. The current method is ticked.
    for (const auto& [method, name] : sortItems)
        sortMenu.addItem (sortIdBase + method, name, true, (int) sortBy == method);

    menu.addSubMenu ("Sort By", sortMenu);
    return menu;
}

void EffectSelector::mouseDown (const juce::MouseEvent&)
{
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                               juce::ModalCallbackFunction::create (
                                   [s = slot] (int result) { myMenuCallback (result, s.get()); }));
}

// A result of 0 means that the menu was dismissed. Sort ids must be picked out before
// loadPlugin(), which would otherwise be handed them as a plug-in choice; a new order shows the
// next time the menu is built.
void myMenuCallback (int result, PluginReferencer* slot)
{
    if (slot == nullptr || result == 0 || result == EffectSelector::manageCommandId)
        return;

    if (result >= EffectSelector::sortIdBase && result <= EffectSelector::sortIdBase + 100)
    {
        PluginReferencer::setSortBy ((juce::KnownPluginList::SortMethod) (result - EffectSelector::sortIdBase));
        return;
    }

    slot->loadPlugin (result, true, false);
}

//==============================================================================
void XY_EffectPad::refreshGraph()
{
    auto& image = graphImage;
    const auto w = (float) image.getWidth(), h = (float) image.getHeight();
    // Values are held to 0 to 1, and a missing parameter counts as 0. In a 200 by 100 image x =
    // 0.25 and y = 0.75 give the point (50, 25), as y grows upwards, and shift the accent's hue by
    // 0.3 + 0.05 + 0.075 = 0.425.
    const auto x = getXParam() != nullptr ? juce::jlimit (0.0f, 1.0f, getXParam()->getValue()) : 0.0f;
    const auto y = getYParam() != nullptr ? juce::jlimit (0.0f, 1.0f, getYParam()->getValue()) : 0.0f;

    juce::Graphics g (image);
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    const auto accent = findColour (StyleSheet::accentColourId);
    const auto c = accent.withHue (accent.getHue() + 0.3f + 0.2f * x + 0.1f * y);
    const juce::Point<float> p (x * w, (1.0f - y) * h);

    g.setGradientFill (juce::ColourGradient (c, p, c.withAlpha (0.1f), { 0.0f, 0.0f }, true));
    g.fillAll();

    const juce::Rectangle<float> dot (p.x - 2.0f, p.y - 2.0f, 4.0f, 4.0f);
    g.setColour (c.withAlpha (0.5f));
    g.fillEllipse (dot);
    g.setColour (c);
    g.drawEllipse (dot, 1.0f);
}

//==============================================================================
EffectPanel::EffectPanel (PluginReferencer::Ptr s)
    : slot (std::move (s)),
      selector (slot.get()),
      powerButton (slot != nullptr && slot->getEffect() != nullptr ? &slot->getEffect()->enabledParam : nullptr)
{
    jassert (slot != nullptr);

    setName ("Effects");
    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
    setMouseClickGrabsKeyboardFocus (true);
    addMouseListener (this, true);
    // paintAsSmallContainer() looks at the mouse while painting, so the panel has to repaint when
    // the mouse enters or leaves.
    setRepaintsOnMouseActivity (true);

    if (slot != nullptr)
        pad.linkXY (slot->getControlParameter (0), slot->getControlParameter (1));

    auto* sheet = StyleSheet::getDefault();

    viewButton.setButtonText ("viewPlugin");
    viewButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    setButtonIcon (viewButton, sheet != nullptr ? &sheet->windowIcon : nullptr);
    viewButton.setAlwaysOnTop (true);
    viewButton.setWantsKeyboardFocus (false);
    viewButton.setTooltip ("View plugin controls and UI");
    viewButton.setColour (StyleSheet::raisedPanelColourId, juce::Colours::transparentBlack);
    viewButton.onClick = [this] { if (slot != nullptr) slot->showPlugUI(); };

    setButtonIcon (presetsButton, sheet != nullptr ? &sheet->searchIcon : nullptr);
    presetsButton.setTooltip ("browse presets");
    presetsButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    presetsButton.setColour (StyleSheet::raisedPanelColourId, juce::Colours::transparentBlack);
    presetsButton.onClick = [this] { showPresetBrowser(); };

    addAndMakeVisible (selector);
    addAndMakeVisible (powerButton);
    addAndMakeVisible (pad);
    addAndMakeVisible (viewButton);
    addAndMakeVisible (presetsButton);

    if (slot != nullptr)
        slot->addChangeListener (this);

    // This already runs resized() with the slider layout, since 50 / 200 = 0.25, and so can create
    // the first sliders. The other children have to be in place before it.
    setSize (50, 200);
    refreshUI();
}

EffectPanel::~EffectPanel()
{
    removeMouseListener (this);

    if (slot != nullptr)
        slot->removeChangeListener (this);
}

void EffectPanel::setPluginReferencer (PluginReferencer* newSlot)
{
    if (newSlot == nullptr)
        return;

    // The listener has to leave the old slot while the member still points to it. A null newSlot
    // has returned above, so in that case the panel keeps the slot it has.
    if (slot != nullptr)
        slot->removeChangeListener (this);

    slot = newSlot;
    slot->addChangeListener (this);
    refreshUI();
}

bool EffectPanel::hasEffect() const noexcept
{
    return slot != nullptr && slot->getEffect() != nullptr;
}

void EffectPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (slot != nullptr && source == slot.get())
        refreshUI();
}

void EffectPanel::refreshUI()
{
    const auto loaded = slot != nullptr && slot->isLoaded();
    auto* effect = slot != nullptr ? slot->getEffect() : nullptr;

    for (auto& s : sliders)
    {
        // Only a loaded effect names the sliders: an emptied slot's parameters carry
        // placeholder names that mean nothing to the user.
        s->linkedParams = loaded ? effect : nullptr;

        if (! loaded && s->getName() != "-")
        {
            s->setName ("-");
            s->refreshLabel();
        }

        s->refreshUI();
    }

    powerButton.setEnabled (loaded);
    viewButton.setEnabled (loaded);
    presetsButton.setEnabled (loaded);

    resized();
    repaint();
}

EffectPanel::Layout EffectPanel::getLayout() const noexcept
{
    if (slot == nullptr)
        return Layout::none;

    if (getHeight() <= 99)
        return Layout::mini;

    // Width over height: 200 by 200 gives 1.0 and the pad, while 50 by 200 gives 0.25 and 400 by
    // 200 gives 2.0, both the sliders. Exactly 0.5 and 1.5 still count as the pad.
    const auto aspect = (double) getWidth() / (double) juce::jmax (1, getHeight());
    return aspect < 0.5 || aspect > 1.5 ? Layout::sliders : Layout::pad;
}

VQ_Slider& EffectPanel::addSlider()
{
    // Sliders are only appended, so slider i is made for parameter i, which the pad layout relies
    // on. Past the slot's last parameter the slider is made with a null one. The vector holds
    // pointers, so growing it does not move a slider.
    const auto index = (int) sliders.size();
    auto* param = slot != nullptr && index < slot->getNumParams() ? slot->getControlParameter (index) : nullptr;

    sliders.push_back (std::make_unique<VQ_Slider> (param));
    addAndMakeVisible (*sliders.back());
    return *sliders.back();
}

void EffectPanel::resized()
{
    switch (getLayout())
    {
        case Layout::mini:    layoutMini(); break;
        case Layout::sliders: layoutSliders(); break;
        case Layout::pad:     layoutPad(); break;
        case Layout::none:    break;
    }
}

void EffectPanel::layoutMini()
{
    const auto w = getWidth();
    selector.setBounds (2, 0, w - 4, 15);

    powerButton.setVisible (false);
    viewButton.setVisible (false);
    presetsButton.setVisible (false);
    pad.setVisible (false);

    // A panel first laid out this low has no slider yet; the mini layout still plays the first.
    if (sliders.empty())
    {
        addSlider();
        // Links the new slider to the effect, then comes back to this method through resized()
        // with the list no longer empty. The layout is done by then, hence the return.
        refreshUI();
        return;
    }

    for (size_t i = 1; i < sliders.size(); ++i)
        sliders[i]->setVisible (false);

    sliders[0]->setVisible (true);
    sliders[0]->setBounds (0, 15, w, w);
}

void EffectPanel::layoutSliders()
{
    const auto w = getWidth(), h = getHeight();
    selector.setBounds (2, 4, w - 4, 15);

    const auto buttonY = selector.getBottom() + 2;
    const auto column = (double) (w - 8) / 3.0;
    const auto buttonHeight = selector.getWidth() / 4;
    powerButton.setBounds (4, buttonY, (int) column, buttonHeight);
    presetsButton.setBounds ((int) (column + 4.0), buttonY, (int) column, buttonHeight);
    viewButton.setBounds ((int) (2.0 * column + 4.0), buttonY, (int) column, buttonHeight);

    const auto top = (double) (buttonY + buttonHeight + 4);
    const auto k = 3.0 * w / 4.0;
    // A k under 20 gives 24, and a k of 45 or more gives 49. In a 50 by 200 panel k = 37.5, the
    // pitch is 41.5 and top is 36, so 160 / 41.5 makes n = 3 unless maxSliders is lower.
    const auto pitch = k < 20.0 ? 24.0 : juce::jmin (k, 45.0) + 4.0;
    const auto n = juce::jlimit (0, maxSliders, (int) ((h - top - 4.0) / pitch));

    if (n >= 1)
    {
        // Shares out the leftover height too, so the sliders fill the panel: in that example (164
        // - 12) / 3 is about 50.7 each.
        const auto sliderHeight = ((h - top) - 4.0 * n) / n;

        for (int i = 0; i < n; ++i)
        {
            if (i >= (int) sliders.size())
            {
                addSlider();
                refreshUI();   // runs this layout again, now with the new slider
                // The inner run has placed everything already; with three sliders missing the
                // calls nest three deep.
                return;
            }

            sliders[(size_t) i]->setVisible (true);
            sliders[(size_t) i]->setBounds (8, (int) (top + i * (sliderHeight + 4.0)), w - 16, (int) sliderHeight);
        }
    }

    for (size_t i = (size_t) juce::jmax (0, n); i < sliders.size(); ++i)
        sliders[i]->setVisible (false);

    pad.setVisible (false);
    powerButton.setVisible (true);
    viewButton.setVisible (true);
    presetsButton.setVisible (true);
}

void EffectPanel::layoutPad()
{
    const auto w = getWidth(), h = getHeight();

    powerButton.setBounds (0, 0, 17, 17);
    selector.setBounds (21, 0, w / 2, 17);
    viewButton.setBounds (w - 17, 0, 17, 17);
    presetsButton.setBounds (w - 34, 0, 17, 17);
    for (auto* c : { (juce::Component*) &powerButton, (juce::Component*) &viewButton, (juce::Component*) &presetsButton })
        c->setVisible (true);

    for (auto& s : sliders)
        s->setVisible (false);

    pad.setBounds (19, 22, w - 23, h - 41);
    pad.setVisible (true);

    while (sliders.size() < 2)
        addSlider();

    // Slider 0 lies under the pad and slider 1 to its left, along the axes of the parameters they
    // share with it. In a 200 by 200 panel the pad covers (19, 22) to (196, 181), slider 0 starts
    // at y = 185 and slider 1 is as high as the pad.
    sliders[0]->setBounds (19, h - 15, w - 23, 15);
    sliders[0]->setVisible (true);
    sliders[1]->setBounds (0, 22, 15, h - 41);
    sliders[1]->setVisible (true);
}

void EffectPanel::paint (juce::Graphics& g)
{
    refreshColors();

    if (getLayout() == Layout::sliders && getHeight() > 100)
        paintAsSmallContainer (g, this);

    if ((bool) getProperties().getWithDefault ("dragActive", false))
    {
        g.setColour (findColour (StyleSheet::accentColourId));
        g.drawRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 6.0f, 2.0f);
    }
}

void EffectPanel::showPresetBrowser()
{
    auto* effect = slot != nullptr ? slot->getEffect() : nullptr;
    if (effect == nullptr || ! effect->isNativeEffect())
        return;   // external plug-ins keep their presets in their own windows

    auto* processor = effect->getInternalPlugin();
    if (processor == nullptr)
        return;

    auto* window = new SettingsWindow (processor->getName() + " Presets", new PresetBrowserLayout (processor), 1.0f);
    new Screen (window, nullptr);
}

//==============================================================================
bool EffectPanel::isInterestedInDragSource (const SourceDetails& details)
{
    // The drag's description has to be a plug-in's identifier string. Anything the known list
    // cannot find is refused, so no highlight appears for it.
    return sharedData->knownPluginList.getTypeForIdentifierString (details.description.toString()) != nullptr;
}

void EffectPanel::setDragActive (bool active)
{
    getProperties().set ("dragActive", active);
    repaint();
}

void EffectPanel::itemDragEnter (const SourceDetails&) { setDragActive (true); }
void EffectPanel::itemDragExit (const SourceDetails&)  { setDragActive (false); }

void EffectPanel::itemDropped (const SourceDetails& details)
{
    if (auto type = sharedData->knownPluginList.getTypeForIdentifierString (details.description.toString()); type != nullptr && slot != nullptr)
    {
        // Another plug-in's stored state means nothing to the dropped one, so only a drop of the
        // plug-in already chosen keeps the slot's state.
        const auto same = slot->getChosenDescription().createIdentifierString() == type->createIdentifierString();
        slot->loadPlugin (*type, ! same);
    }

    // Runs whether or not a plug-in was loaded, so that the highlight does not stay on after the
    // drop.
    setDragActive (false);
}
