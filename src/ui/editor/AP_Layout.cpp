/*
 * Builds the toolbar and frame around a processor's own view and arranges them for the width at
 * hand. Button clicks, added components and bounds changes of the view or the favourites strip
 * lead to resized(), which settles the switches, the added components, the CPU meter, the preset
 * group, the strips and the view in that order. Later steps read positions and visibility left by
 * earlier ones, so the order matters. In full mode the layout then takes its own size from the
 * view, while in compact mode it fits the parent. A timer watches the processor's state and asks
 * for the repaint that draws the glow and outline.
 */
#include "AP_Layout.h"

#include "ui/style/StyleSheet.h"

namespace
{
    // Sets the icon for both the off and the on state, since several toolbar buttons start toggled
    // on. Without a style sheet the icon is null and the button keeps no image.
    void setToolbarIcon (juce::DrawableButton& b, const juce::DrawablePath* icon)
    {
        if (icon != nullptr)
            b.setImages (icon, nullptr, nullptr, nullptr, icon);
    }

    // Toolbar items span y 2 to 23, and resized() starts the strips and the view at 25 or lower. A
    // taller item would need those offsets moved too.
    constexpr int toolbarY = 2, toolbarItemHeight = 21;
}

AP_Layout::AP_Layout (juce::Component* view, juce::AudioPluginInstance* p)
    : DisplayTimer (static_cast<juce::Component&> (*this)), nativeView (view), processor (dynamic_cast<InternalPlugin*> (p))
{
    jassert (processor != nullptr);
    auto* sheet = StyleSheet::getDefault();

    modToolbar = std::make_unique<ModToolbar> (processor);
    modToolbar->onShowPanel = [this] (int slot) { showAutomation (nullptr, slot); };

    notificationScreen = std::make_unique<NotificationScreen> (processor);
    addChildComponent (*notificationScreen);

    // The view takes no input while the processor is switched off.
    enabledSwitch = std::make_unique<VQ_Button> (&processor->enabledParam);
    enabledSwitch->onClick = [this]
    {
        if (nativeView != nullptr)
            nativeView->setEnabled (processor->enabledParam.getParamValue() != 0.0f);
    };
    addAndMakeVisible (*enabledSwitch);

    liveSwitch = std::make_unique<VQ_Button> (&processor->liveParam);
    addAndMakeVisible (*liveSwitch);

    automationToggle.setClickingTogglesState (true);
    setToolbarIcon (automationToggle, sheet != nullptr ? &sheet->automationIcon : nullptr);
    automationToggle.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff800080));
    automationToggle.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff800080));
    automationToggle.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff800080).withMultipliedLightness (2.0f));
    automationToggle.setTooltip ("Automation & Mods");
    // The click only needs a new layout: resized() reads the toggle state to show or hide the
    // modulation toolbar and moves the view to match.
    automationToggle.onClick = [this] { resized(); };
    addAndMakeVisible (automationToggle);

    addAndMakeVisible (*modToolbar);

    cpuMeter = std::make_unique<CPU_Monitor> (processor);
    addAndMakeVisible (*cpuMeter);

    // Reserved in the toolbar, shown by nothing yet.
    addChildComponent (metronome);

    tooltips->watch (*this);

    juce::Path star;
    star.addStar ({ 10.0f, 10.0f }, 5, 5.0f, 10.0f, 0.0f);
    juce::DrawablePath starIcon;
    starIcon.setPath (star);
    starIcon.setStrokeFill (juce::Colour (0xffffff00));
    starIcon.setStrokeType (juce::PathStrokeType (2.0f));
    starIcon.setFill (juce::Colours::transparentBlack);
    // The button makes its own copies of the drawable, so the local icon may end with the
    // constructor.
    favouritesToggle.setImages (&starIcon);
    favouritesToggle.setClickingTogglesState (true);
    favouritesToggle.onClick = [this] { resized(); };
    addAndMakeVisible (favouritesToggle);

    favouritesStrip = std::make_unique<PresetQuickLaunch> (processor);
    addChildComponent (*favouritesStrip);

    setRepaintsOnMouseActivity (true);
    if (nativeView != nullptr)
        addAndMakeVisible (*nativeView);
    setWantsKeyboardFocus (false);

    presetSelector = std::make_unique<PresetsComboBox> (processor);
    addAndMakeVisible (*presetSelector);

    nextButton.addListener (this);
    nextButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    nextButton.setTooltip ("Next Preset");
    nextButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (nextButton);

    previousButton.addListener (this);
    previousButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    previousButton.setTooltip ("Previous Preset");
    previousButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (previousButton);

    saveButton.addListener (this);
    setToolbarIcon (saveButton, sheet != nullptr ? &sheet->saveIcon : nullptr);
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    saveButton.setTooltip ("Save preset");
    saveButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (saveButton);

    setToolbarIcon (refreshButton, sheet != nullptr ? &sheet->refreshIcon : nullptr);
    refreshButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    refreshButton.setWantsKeyboardFocus (false);
    refreshButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    refreshButton.setTooltip ("Refresh\nRefresh this preset from the server");
    // Uses onClick instead of the listener, so the destructor has nothing to unregister for this
    // button.
    refreshButton.onClick = [this] { processor->refreshPreset(); };
    addAndMakeVisible (refreshButton);

    menuButton.addListener (this);
    setToolbarIcon (menuButton, sheet != nullptr ? &sheet->menuIcon : nullptr);
    menuButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    menuButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffd700).withAlpha (0.0f));
    menuButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (menuButton);

    browseButton.addListener (this);
    setToolbarIcon (browseButton, sheet != nullptr ? &sheet->searchIcon : nullptr);
    browseButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    browseButton.setTooltip ("Browse presets");
    browseButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (browseButton);

    // Set up here but not yet a child: resized() adds it once the shared debug flag is on.
    debugButton.addListener (this);
    debugButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffa500));
    debugButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffa500));

    setToolbarVisible (true);

    processor->addListener (this);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    startTimer (100);

    // The view's size at construction becomes the lasting natural size, at least 300 by 200. A
    // view of 280 by 400 counts as 300 by 400, and no view gives 300 by 200.
    const auto viewSize = nativeView != nullptr ? nativeView->getBounds() : juce::Rectangle<int>();
    naturalSize = { (float) juce::jmax (300, viewSize.getWidth()), (float) juce::jmax (200, viewSize.getHeight()) };
    // Must stay behind the creation of the toolbar parts, because it triggers resized(), which
    // dereferences them unchecked. That pass then enlarges the layout by the toolbar and margins:
    // 300 by 400 becomes 308 by 429 with no strip open.
    setSize ((int) naturalSize.x, (int) naturalSize.y);
}

AP_Layout::~AP_Layout()
{
    processor->removeListener (this);
    // The casts give the list a single element type, since the buttons are of different classes.
    for (auto* b : { (juce::Button*) &nextButton, (juce::Button*) &previousButton, (juce::Button*) &saveButton,
                     (juce::Button*) &menuButton, (juce::Button*) &browseButton, (juce::Button*) &debugButton })
        b->removeListener (this);

    presetSelector.reset();
    // Cleared before the meters go: showAudioLevels() put pointers to them in this list, while
    // inputMeter and outputMeter kept the ownership.
    toolbarComponents.clear();
    favouritesStrip.reset();
    modToolbar.reset();
    inputMeter.reset();
    outputMeter.reset();
    enabledSwitch.reset();
    liveSwitch.reset();
    cpuMeter.reset();
    notificationScreen.reset();
    nativeView.reset();
}

//==============================================================================
void AP_Layout::setToolbarVisible (bool visible)
{
    // Remembered because resized() applies the choice again on each pass. Nothing is laid out
    // here, and refreshButton follows only at the next resized().
    toolbarVisible = visible;
    for (auto* c : { (juce::Component*) presetSelector.get(), (juce::Component*) &nextButton, (juce::Component*) &previousButton,
                     (juce::Component*) &browseButton, (juce::Component*) &saveButton, (juce::Component*) &favouritesToggle })
        c->setVisible (visible);
}

// The whole group that fitPresetControls() hides together. Unlike the list in setToolbarVisible()
// it includes refreshButton.
std::array<juce::Component*, 7> AP_Layout::presetControls() noexcept
{
    return { presetSelector.get(), &previousButton, &nextButton, &browseButton, &saveButton, &refreshButton, &favouritesToggle };
}

void AP_Layout::addToolbarComponent (juce::Component* component)
{
    if (component == nullptr)
        return;

    // The list does not take ownership. The component keeps its own width and visibility, so the
    // caller must set both; resized() decides its position and height.
    toolbarComponents.add (component);
    addChildComponent (component);
    resized();
}

void AP_Layout::showAudioLevels (bool input, bool output)
{
    // Fills the given member and leaves ownership there. The width of 7 lasts, but the height of
    // 20 is replaced by the toolbar's 21 when addToolbarComponent() lays out.
    const auto add = [this] (std::unique_ptr<AudioLevelIndicator>& meter, AudioNode& node, const char* title)
    {
        meter = std::make_unique<AudioLevelIndicator> (&node, title);
        meter->setBounds (0, 0, 7, 20);
        meter->setVisible (true);
        addToolbarComponent (meter.get());
    };

    // Meters are only ever added here: false does not remove one, and a repeated true does not
    // create a second.
    if (input && inputMeter == nullptr)
        add (inputMeter, processor->inNode, "In");
    if (output && outputMeter == nullptr)
        add (outputMeter, processor->outNode, "Out");
}

void AP_Layout::showRecMods (bool show)
{
    recModsShown = show;
    resized();
}

void AP_Layout::resized_mini()
{
    // Compact mode holds for this one layout pass; the setter restores the former value on return.
    const juce::ScopedValueSetter<bool> compact (compactMode, true);
    resized();
}

void AP_Layout::toggleDebugUI()
{
    sharedData->showDebug = ! sharedData->showDebug;
    // Called directly because setting unchanged bounds would not make the view lay itself out
    // again.
    if (nativeView != nullptr)
        nativeView->resized();
    resized();
}

//==============================================================================
void AP_Layout::resized()
{
    // In compact mode the layout keeps its full size (the window's aspect ratio comes from it)
    // but lays everything out in the part the window shows: the toolbar across the window's
    // width and the view filling the rest below it, unscaled.
    const auto* parent = getParentComponent();
    // Compact layout measures the parent, so without one the full layout is used.
    const auto compact = compactMode && parent != nullptr;
    const auto w = compact ? parent->getWidth() : getWidth();

    // Each pass starts with the controls shown again, as fitPresetControls() may have hidden them
    // in a narrower window. Without this they would stay hidden after the window grows.
    setToolbarVisible (toolbarVisible);
    refreshButton.setVisible (toolbarVisible);

    const auto place = [] (juce::Component& c, int x, int width) { c.setBounds (x, toolbarY, width, toolbarItemHeight); };

    place (*enabledSwitch, 4, 21);
    place (*liveSwitch, 25, 21);
    place (menuButton, w - 25, 21);
    cpuMeter->setBounds (menuButton.getX() - 50, 5, 50, 15);
    if (metronome.isVisible())
        place (metronome, cpuMeter->getX() - 130, 130);
    place (automationToggle, liveSwitch->getRight() + 16, 21);
    // A window too narrow for the toggle beside the menu drops the toggle.
    automationToggle.setVisible (recModsShown && automationToggle.getRight() <= menuButton.getX() - 4);
    // First try: a 100-pixel selector in the middle. fitPresetControls() corrects it below if the
    // group collides with its neighbours.
    placePresetControls (w / 2 - 50, 100);

    if (sharedData->showDebug)
    {
        // On later passes the button is already a child, so adding it again changes nothing.
        addAndMakeVisible (debugButton);
        debugButton.setBounds (w - 40, 30, 35, 21);
        debugButton.setAlwaysOnTop (true);
        if (nativeView != nullptr)
            nativeView->resized();
    }

    // Added components start behind the toggle's slot even while the toggle is hidden, so they do
    // not jump when it comes and goes. The toggle ends at 46 + 16 + 21 = 83, so the first
    // component starts at 91.
    auto x = automationToggle.getRight() + 8;
    auto leftItemsEnd = automationToggle.isVisible() ? automationToggle.getRight() : liveSwitch->getRight();
    for (auto& c : toolbarComponents)
    {
        if (c == nullptr)
            continue;

        // A hidden component still takes up its slot, but only a visible one pushes leftItemsEnd
        // and so narrows the room for the meter and presets.
        c->setBounds (x, toolbarY, c->getWidth(), toolbarItemHeight);
        x = c->getRight();
        if (c->isVisible())
            leftItemsEnd = x;
    }

    // Decided before fitPresetControls(), which takes the meter's visibility as its starting
    // point.
    cpuMeter->setVisible (cpuMeter->getX() >= leftItemsEnd + 4);
    // With the toolbar hidden the preset controls need no room, so the CPU meter must not make way
    // for them.
    if (toolbarVisible)
        fitPresetControls (leftItemsEnd);

    // A strip whose toggle made way for a narrow window goes with it, or it could not be closed.
    favouritesStrip->setVisible (favouritesToggle.getToggleState() && (favouritesToggle.isVisible() || ! toolbarVisible));
    if (favouritesStrip->isVisible())
        favouritesStrip->setBounds (4, 25, w - 8, 35);

    // When recModsShown is false the toggle is not offered at all, so its state alone decides.
    // Otherwise the toolbar disappears with a toggle dropped for lack of width.
    modToolbar->setVisible (automationToggle.getToggleState() && (automationToggle.isVisible() || ! recModsShown));
    if (modToolbar->isVisible())
        modToolbar->setBounds (4, 29, w - 8, 45);

    auto y = 25;
    if (favouritesStrip->isVisible())
        y = favouritesStrip->getBottom() + 2;
    // Tested last, so this toolbar sets the view's top whenever it shows: 78, against 62 under the
    // favourites strip alone and 25 with neither.
    if (modToolbar->isVisible())
        y = modToolbar->getBottom() + 4;

    if (compact)
    {
        // A window shorter than the toolbar and strips would give a negative height, hence the
        // floor of 0.
        if (nativeView != nullptr)
            nativeView->setBounds (0, y, w, juce::jmax (0, parent->getHeight() - y));

        notificationScreen->setBounds (0, 0, w, parent->getHeight());
        // Leaves before the setSize() below, which would tie the layout's size to the compact
        // view.
        return;
    }

    if (nativeView != nullptr)
    {
        // Restores the natural size, also after compact mode has stretched or shrunk the view.
        nativeView->setBounds (4, y, (int) naturalSize.x, (int) naturalSize.y);

        const auto newWidth = nativeView->getWidth() + 8, newHeight = nativeView->getBottom() + 4;
        // setSize() enters resized() again; the comparison ends that recursion, as the second pass
        // finds the size already right. Opening the favourites strip moves the view from 25 to 62,
        // so the layout grows by 37 and the editor hears of it through childBoundsChanged().
        if (newWidth != getWidth() || newHeight != getHeight())
            setSize (newWidth, newHeight);
    }

    notificationScreen->setBounds (getLocalBounds());
}

// Places the group outward from the selector, so its left edge is selectorX - 21. The widths and
// gaps here are summed again as `buttons` in fitPresetControls(); change both together.
void AP_Layout::placePresetControls (int selectorX, int selectorWidth)
{
    const auto place = [] (juce::Component& c, int x, int width) { c.setBounds (x, toolbarY, width, toolbarItemHeight); };

    place (*presetSelector, selectorX, selectorWidth);
    place (previousButton, presetSelector->getX() - 21, 21);
    place (nextButton, presetSelector->getRight(), 21);
    place (browseButton, nextButton.getRight() + 4, 21);
    place (saveButton, browseButton.getRight(), 21);
    place (refreshButton, saveButton.getRight(), 21);
    place (favouritesToggle, refreshButton.getRight() + 8, 21);
}

void AP_Layout::fitPresetControls (int leftItemsEnd)
{
    // The preset controls sit in the middle of the toolbar. In a narrow window they would run
    // into the switches on the left or the meter and menu on the right: then they move into
    // the free span, their selector narrows, then the CPU meter makes way, and in a window too
    // narrow for them even so (a compact view's) they give way to the view's own controls.
    const auto fits = [this, leftItemsEnd]
    {
        // A hidden meter frees its space, so the limit on the right is then the menu button.
        const auto right = cpuMeter->isVisible() ? cpuMeter->getX() : menuButton.getX();
        return previousButton.getX() >= leftItemsEnd + 4 && favouritesToggle.getRight() <= right - 4;
    };

    if (fits())
        return;

    // Six buttons of 21 plus gaps of 4 and 8 make 138, the group's width without its selector.
    constexpr int buttons = 21 + 21 + 4 + 21 + 21 + 21 + 8 + 21, narrowest = 40;
    // Kept because the loop changes the meter's visibility, and the last resort below has to put
    // it back.
    const auto meterFits = cpuMeter->isVisible();
    for (const auto withMeter : { true, false })
    {
        if (withMeter && ! meterFits)
            continue;

        cpuMeter->setVisible (withMeter);
        const auto left = leftItemsEnd + 4;
        const auto right = (withMeter ? cpuMeter->getX() : menuButton.getX()) - 4;
        const auto selector = juce::jmin (100, right - left - buttons);

        if (selector >= narrowest)
        {
            // The extra 21 leaves room for previousButton, and half of any spare width centres the
            // group. At w = 308 with the left items ending at 46, left is 50 and right 229: the
            // selector gets 179 - 138 = 41 pixels at x 71, and the group ends exactly at 229.
            placePresetControls (left + 21 + (right - left - buttons - selector) / 2, selector);
            return;
        }
    }

    // Hiding the meter did not gain enough room, so it returns if it was there. With the left
    // items ending at 46 this happens below a width of 257.
    cpuMeter->setVisible (meterFits);
    // This hides favouritesToggle too, which resized() checks next to close its strip.
    for (auto* c : presetControls())
        c->setVisible (false);
}

void AP_Layout::childBoundsChanged (juce::Component* child)
{
    // resized() moves these children itself and so comes back here; that ends because setting
    // equal bounds sends no notice. A view that changes its own size is put back by the same
    // route.
    if (child == nativeView.get() || child == favouritesStrip.get())
        resized();
}

//==============================================================================
void AP_Layout::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::backgroundColourId));
}

void AP_Layout::paintOverChildren (juce::Graphics& g)
{
    const auto live = processor->liveParam.getParamValue();
    const auto en = processor->enabledParam.getParamValue();

    juce::Colour glow;
    if (en == 0.0f)
    {
        // A switched-off processor's view is dimmed.
        g.setColour (findColour (StyleSheet::deepBackgroundColourId).withAlpha (0.33f));
        // Starts just below the toolbar items, so the switch that turns the processor on again is
        // not dimmed.
        g.fillRect (getLocalBounds().withTrimmedTop (24));
        glow = (live != 0.0f ? processor->liveParam : processor->enabledParam).getParam()->getColor();
    }
    else
    {
        glow = live != 0.0f ? processor->liveParam.getParam()->getColor() : juce::Colours::transparentBlack;
    }

    const auto y0 = liveSwitch->getBottom() + 1;
    // The gradient runs from 0 to y0 + 10, but the band filled below covers only its end. With y0
    // = 24 it spans 24 to 34, and the stop at 0.7 lies at 23.8, so the band starts near full
    // strength and fades out downward.
    juce::ColourGradient gradient (glow.withAlpha (0.25f), 0.0f, 0.0f, glow.withAlpha (0.0f), 0.0f, (float) (y0 + 10), false);
    gradient.addColour (0.5, glow.withAlpha (1.0f));
    gradient.addColour (0.7, glow.withAlpha (1.0f));
    g.setGradientFill (gradient);
    g.fillRect (0, y0, getWidth(), 10);

    // Live outlines both switches, off without live outlines only the enabled switch, and a
    // processor that is on without live gets no outline.
    juce::Rectangle<int> outlined;
    if (live != 0.0f)
        outlined = enabledSwitch->getBounds().getUnion (liveSwitch->getBounds());
    else if (en == 0.0f)
        outlined = enabledSwitch->getBounds();

    // No new colour is set, so the outline is drawn with the gradient above and is fainter at its
    // top edge.
    if (! outlined.isEmpty())
        g.drawRoundedRectangle (outlined.expanded (2).toFloat(), 8.0f, 2.25f);
}

void AP_Layout::timerCallback()
{
    // One state per combination, so that the glow repaints when it changes and not on every tick.
    const auto live = processor->liveParam.getParamValue() == 1.0f;
    const auto off = processor->enabledParam.getParamValue() == 0.0f;
    // The order sets the priority: live wins over off, and recordMods counts only when the
    // processor is on and not live.
    const auto state = live ? 2 : off ? 1 : processor->recordMods ? 3 : 0;

    if (state != displayState)
    {
        displayState = state;
        repaint();
    }
}
