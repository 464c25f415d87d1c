/*
 * Shows one effects chain in a scrolling strip and retargets it when the focus moves to another
 * chain. The timer compares the focused item's chain with the last one seen and passes a new one
 * to setEffectsHost, which updates the referencer, the strip, the component ID and the layout in
 * that order. The lock button's toggle state is what stops a move. Dropped plug-ins go to the
 * chain the strip shows, not to the focused one.
 */
#include "PadDetailsRow.h"

#include "framework/InternalPlugin.h"
#include "ui/style/PanelFrame.h"
#include "ui/style/StyleSheet.h"

namespace
{
    // Keeps ASCII letters, digits and underscores only, so "Pad 1 (L)" becomes "Pad1L". Names that
    // differ only in other characters end up the same.
    juce::String padIdentifier (const juce::String& s)
    {
        return s.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    }
}

PadDetailsRow::PadDetailsRow (EffectsReferencer* r)
    : DynamicControl ("details row"),
      chainReferencer (r),
      lastSeenHost (r != nullptr ? r->effectsHost.get() : nullptr),
      row (r)
{
    // Must run before the ID is set from the chain's name, because setUp() writes a component ID
    // of its own.
    setUp();
    if (chainReferencer != nullptr)
        setComponentID ("PadDetailsRow" + padIdentifier (chainReferencer->name.toString()));
}

PadDetailsRow::PadDetailsRow (EffectsHost* host)
    : DynamicControl ("details row"),
      lastSeenHost (host),
      row (host)
{
    setUp();
}

void PadDetailsRow::setUp()
{
    setName ("details row ");
    setComponentID ("Control8");

    addAndMakeVisible (getResizer());
    // The strip's items and its "add" button take their own clicks.
    setInterceptsMouseClicks (true, true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        // The icon belongs to the shared style sheet, so a copy is restyled as a grey outline. The
        // outline shows while the button is off, the sheet's own icon while it is on.
        auto unlocked = sheet->lockIcon.createCopy();
        if (auto* path = dynamic_cast<juce::DrawablePath*> (unlocked.get()))
        {
            path->setStrokeFill (juce::Colours::grey);
            path->setFill (juce::Colours::transparentBlack);
        }
        lockButton.setImages (unlocked.get(), nullptr, nullptr, nullptr, &sheet->lockIcon);
    }

    lockButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::black);
    lockButton.setWantsKeyboardFocus (false);
    lockButton.setClickingTogglesState (true);
    lockButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    lockButton.addListener (this);
    lockButton.setTooltip ("Lock\nDon't change focus, continue viewing this item");
    lockButton.setColour (StyleSheet::raisedPanelColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (lockButton);

    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);

    viewport.setWantsKeyboardFocus (false);
    addAndMakeVisible (viewport);
    showRowInViewport();

    getResizer().toFront (false);
    setSize (400, 120);
    startTimer (100);
}

PadDetailsRow::~PadDetailsRow()
{
    stopTimer();
    lockButton.removeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

void PadDetailsRow::showRowInViewport()
{
    // The false leaves ownership here: the strip is a member, and the viewport must never delete
    // it.
    viewport.setViewedComponent (&row, false);
    viewport.setScrollBarsShown (false, true);
}

EffectsHost* PadDetailsRow::getEffectsHost() const
{
    // Asks the referencer, not the strip, so a row built straight from a chain answers null until
    // its first move.
    return chainReferencer != nullptr ? chainReferencer->effectsHost.get() : nullptr;
}

void PadDetailsRow::setEffectsHost (EffectsHost* host)
{
    if (host == nullptr || lockButton.getToggleState())
        return;

    if (chainReferencer == nullptr)
        chainReferencer = new EffectsReferencer();

    chainReferencer->setEffectsHost (host);

    // The strip is given a chain only when it differs from the one it shows; the ID and layout are
    // refreshed either way.
    if (row.getEffectsHost() != host)
        row.setEffectsHost (host);

    showRowInViewport();
    setComponentID ("PadDetailsRow" + padIdentifier (host->getName()));
    resized();
}

void PadDetailsRow::timerCallback()
{
    auto* focused = sharedData->getFocused();
    auto* host = focused != nullptr ? focused->getEffectsHost() : nullptr;

    if (host != nullptr && host != lastSeenHost.get())
    {
        // The chain is recorded even when the lock then refuses it. Unlocking therefore moves
        // nothing by itself; the row moves when the focus next reaches a chain other than the
        // recorded one.
        lastSeenHost = host;
        setEffectsHost (host);
    }
}

void PadDetailsRow::buttonClicked (juce::Button* b)
{
    // The referencer only receives a copy of the lock state. setEffectsHost reads the button
    // itself, so the lock also holds while there is no referencer.
    if (b == &lockButton && chainReferencer != nullptr)
        chainReferencer->locked = lockButton.getToggleState();
}

void PadDetailsRow::resized()
{
    DynamicControl::resized();
    getResizer().setVisible (false);

    const auto w = getWidth(), h = getHeight();
    viewport.setBounds (22, 2, w - 23, h - 3);
    lockButton.setBounds (2, 4, 18, 18);
    // At a row width of 400 the viewport is 377 wide and the strip 365.
    row.setBounds (11, 0, viewport.getWidth() - 12, viewport.getHeight());
}

void PadDetailsRow::paint (juce::Graphics& g)
{
    refreshColors();

    paintRowPanel (g, *this);
}

void PadDetailsRow::mouseDown (const juce::MouseEvent&)
{
    toFront (false);
}

void PadDetailsRow::mouseDrag (const juce::MouseEvent& e)
{
    // Drag events keep coming while the pointer moves, so a running drag must not start another.
    // Drags begun on a child other than the strip itself are left alone.
    if (isDragAndDropActive() || (e.originalComponent != this && e.originalComponent != &row))
        return;

    if (e.getDistanceFromDragStart() > dragDistance)
        startDragging ("component", this, juce::ScaledImage (createComponentSnapshot (getLocalBounds())), true);
}

void PadDetailsRow::itemDropped (const SourceDetails& details)
{
    auto* host = row.getEffectsHost();
    if (host == nullptr)
        return;

    // Every drag source is accepted, so the description may not name a plug-in. An unknown
    // identifier finds nothing and the drop is ignored.
    if (auto found = sharedData->knownPluginList.getTypeForIdentifierString (details.description.toString()))
        host->loadEffect (std::move (found));
}
