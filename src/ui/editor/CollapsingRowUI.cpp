/*
 * Lines up the views of an effects host from left to right, with an add button after the last one,
 * and sets its own width to fit them. rebuildRowItems fetches the views when the row is created or
 * its host changes, while addToUIList appends a single one. Both end in resized, which also runs
 * whenever an item changes its bounds. Releasing the mouse outside the window opens the item's
 * plug-in view or tears its control off into a window of its own.
 */
#include "CollapsingRowUI.h"

#include "DynamicControl.h"
#include "EffectRowUI.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"

namespace
{
    // Room below the items for the viewport's horizontal scroll bar.
    constexpr int scrollBarRoom = 8;
}

CollapsingRowUI::CollapsingRowUI (EffectsReferencer* r)
    : referencer (r),
      shownHost (r != nullptr ? r->effectsHost.get() : nullptr)
{
    setUp();
}

CollapsingRowUI::CollapsingRowUI (EffectsHost* host)
    : shownHost (host)
{
    setUp();
}

void CollapsingRowUI::setUp()
{
    setName ("collapsing row");
    getProperties().set (DynamicControl::rowMarker, true);

    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        addButton.setImages (&sheet->plusIcon, nullptr, nullptr, nullptr, &sheet->plusIcon);
    addButton.addListener (this);
    addButton.setWantsKeyboardFocus (false);
    addButton.setTooltip ("Add\nAdd another effect to this chain");
    addButton.setColour (juce::TextButton::buttonColourId, juce::Colours::grey);
    addButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::grey);
    addAndMakeVisible (addButton);

    setWantsKeyboardFocus (false);
    setFocusContainerType (FocusContainerType::none);
    setMouseClickGrabsKeyboardFocus (false);
    // The row itself lets clicks through and only its children receive them. Listening to itself
    // with nested children included is what brings their drags and releases to mouseDrag and
    // mouseUp.
    setInterceptsMouseClicks (false, true);
    addMouseListener (this, true);

    const juce::MessageManagerLock lock;
    rebuildRowItems();
}

CollapsingRowUI::~CollapsingRowUI()
{
    removeMouseListener (this);
    addButton.removeListener (this);
    items.clear();
}

void CollapsingRowUI::setEffectsHost (EffectsHost* host)
{
    if (host == shownHost.get())
        return;

    shownHost = host;
    rebuildRowItems();
}

void CollapsingRowUI::storeItemState()
{
    if (auto* host = shownHost.get())
        host->saveUIState (juce::Array<juce::Component*> (items.begin(), items.size()));
}

void CollapsingRowUI::rebuildRowItems()
{
    for (auto* item : items)
        copyAllExplicitColoursTo (*item);

    auto* host = shownHost.get();
    if (host == nullptr)
        return;

    // setEffectsHost has already replaced shownHost by now, so builtFor is what still names the
    // host these items came from. Its state must be saved before the items are cleared.
    if (auto* previous = builtFor.get())
        previous->saveUIState (juce::Array<juce::Component*> (items.begin(), items.size()));

    builtFor = host;
    items.clear();

    const auto views = host->getUIArray();
    for (auto* view : views)
    {
        items.add (view);
        addAndMakeVisible (view);
    }

    host->reloadUIState (views);
    resized();
}

void CollapsingRowUI::addToUIList (juce::Component* c)
{
    if (c == nullptr)
        return;

    addAndMakeVisible (c);
    items.add (c);
    resized();
}

bool CollapsingRowUI::isWiderThanParent() const
{
    auto* parent = getParentComponent();
    return parent != nullptr && getWidth() > parent->getWidth();
}

void CollapsingRowUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The add button is placed relative to the last item, so an empty row has nothing to lay out
    // and keeps its width.
    if (w == 0 || h == 0 || items.isEmpty())
        return;

    const auto itemHeight = isWiderThanParent() ? h - 2 - scrollBarRoom : h - 2;

    // With items 60, 80 and 50 wide, the first spans 2 to 62, the second 66 to 146 and the third
    // 148 to 198. The add button then takes 212 to 232, and the row becomes 246 wide.
    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items[i];
        if (i == 0)
            item->setTopLeftPosition (2, 2);
        else
            item->setTopLeftPosition (items[i - 1]->getRight() + (i == 1 ? 4 : 2), 0);

        if (item->getHeight() != itemHeight)
            item->setSize (item->getWidth(), itemHeight);
    }

    addButton.setBounds (items.getLast()->getRight() + 14, h / 2 - 10, 20, 20);
    // A changed width calls resized once more from here. That pass arrives at the same width, and
    // setting an unchanged size triggers nothing, so the recursion ends.
    setSize (addButton.getRight() + 14, h);
    repaint();
}

void CollapsingRowUI::paint (juce::Graphics& g)
{
    // Hands the row's own colours on at each paint, so a colour changed on the row reaches items
    // that were added earlier.
    for (auto* item : items)
        copyAllExplicitColoursTo (*item);

    if (! addButton.isVisible())
        return;

    // The frame reaches 10 pixels past the button on either side and, like the items, gives way to
    // the scroll bar when the row is wider than its parent.
    const auto h = isWiderThanParent() ? getHeight() - 4 - scrollBarRoom : getHeight() - 4;
    g.setColour (findColour (StyleSheet::raisedPanelColourId));
    g.drawRoundedRectangle ((float) addButton.getX() - 10.0f, 1.0f, (float) addButton.getWidth() + 20.0f, (float) h, 4.0f, 1.0f);
}

// Runs when an item folds or widens, but also for the moves resized makes itself. Those die out
// because a component given the bounds it already has sends no notice.
void CollapsingRowUI::childBoundsChanged (juce::Component*)
{
    storeItemState();
    resized();
}

void CollapsingRowUI::buttonClicked (juce::Button* b)
{
    auto* host = shownHost.get();
    if (b != &addButton || host == nullptr || ! host->addEffect())
        return;

    // The new effect sits in the host's last slot. Only its view is appended, so the existing
    // items are not rebuilt.
    if (auto slot = host->getPluginRef (host->getNumEffects() - 1))
        addToUIList (slot->getEffectRowItem());
}

// Climbs from the component under the mouse to the ancestor that is an item of the row. The add
// button belongs to none, so it gives -1.
int CollapsingRowUI::indexOfItemHolding (juce::Component* c) const
{
    for (; c != nullptr && c != this; c = c->getParentComponent())
        if (const auto i = items.indexOf (c); i >= 0)
            return i;

    return -1;
}

void CollapsingRowUI::mouseDrag (const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStart() >= tearOffDistance)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void CollapsingRowUI::mouseUp (const juce::MouseEvent& e)
{
    auto* window = getTopLevelComponent();
    // Only a release outside the whole window counts; inside it the drag has no effect.
    if (window == nullptr || window->getScreenBounds().contains (e.getScreenPosition()))
        return;

    const auto index = indexOfItemHolding (e.originalComponent);
    if (index < 0)
        return;

    // An effect row opens its plug-in view without any test of the drag distance, and never
    // reaches the tear-off below.
    if (auto* row = dynamic_cast<EffectRowUI*> (items[index]))
    {
        if (auto* slot = row->getSlot())
            slot->showPlugUI();
        return;
    }

    auto* host = shownHost.get();
    if (e.getDistanceFromDragStart() < tearOffDistance || host == nullptr)
        return;

    // The item's position doubles as the host's control index, so the items must stay in the
    // host's order.
    if (auto* control = host->getControlComp (index))
    {
        auto* torn = new SettingsWindow ("Control", control, 1.25f);
        torn->placeOnDesktop();
        torn->toFront (false);
    }
}
