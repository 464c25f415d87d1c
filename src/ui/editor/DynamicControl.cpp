/*
 * Implements the framed control that collapses and expands in a chain row, and the container built
 * on it that swaps between a list of buttons and one chosen control. A click starts an animation
 * of the control's width; resized() runs along the way and remembers the last full width, which
 * the next expansion uses as its target. The container lays out either its buttons or the current
 * control in its own resized(), so whatever changes the view ends by calling that. Both reach the
 * chain through the referencer and do without it when it is gone.
 */
#include "DynamicControl.h"

#include "ui/style/StyleSheet.h"

namespace
{
    // A release more than 14 pixels from the press counts as a drag, not as a click.
    constexpr int animationMs = 100, dragThreshold = 14, minimumForResizer = 50;

    bool isDeleteKey (const juce::KeyPress& key)
    {
        return key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey);
    }
}

//==============================================================================
DynamicControl::DynamicControl (const juce::String& name)
    : referencer (new EffectsReferencer())
{
    setName (name);
    setComponentID (name);

    {
        // Component calls need the message thread or its lock; on the message thread itself the
        // lock is granted at once.
        const juce::MessageManagerLock lock;
        addMouseListener (this, true);
        setRepaintsOnMouseActivity (true);
        setFocusContainerType (FocusContainerType::focusContainer);
        setWantsKeyboardFocus (true);
        // Children get no clicks here, so a press on one of them lands on the control itself.
        setInterceptsMouseClicks (true, false);
        setMouseClickGrabsKeyboardFocus (true);
        addKeyListener (this);
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }

    // The limits bind the corner resizer only. setSize() and the animation pass them by, which is
    // how a control with a minimum width of 200 can shrink to a 20-pixel strip.
    constrainer.setSizeLimits (200, 100, 500, 300);
    resizer.setWantsKeyboardFocus (false);
    addAndMakeVisible (resizer);

    setSize (400, 100);
    setBaseColorShift (-0.05f, 1.05f);
}

DynamicControl::DynamicControl (const juce::String& name, EffectsHost* host)
    : referencer (new EffectsReferencer (host))
{
    setName (name);
    setComponentID (name);

    constrainer.setMinimumHeight (100);
    constrainer.setSizeLimits (200, 120, 600, 400);
    addAndMakeVisible (resizer);

    // No key listener is added on this path; a subclass that wants Delete and Backspace registers
    // itself, as ControlsContainer::setUp() does.
    addMouseListener (this, true);
    setRepaintsOnMouseActivity (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);

    setSize (400, 100);
    setBaseColorShift (-0.05f, 1.01f);
}

DynamicControl::~DynamicControl()
{
    removeKeyListener (this);
    removeMouseListener (this);
}

EffectsHost* DynamicControl::getEffectsHost() const
{
    return referencer != nullptr ? referencer->effectsHost.get() : nullptr;
}

// Needs a control made with new that no other owner will delete. The object is gone on return, so
// a caller may not touch a member afterwards.
void DynamicControl::closeItself()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    delete this;
}

bool DynamicControl::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (origin != this || ! isDeleteKey (key))
        return false;

    // Handled here, so that no parent or host deletes something else on the same key.
    closeItself();
    return true;
}

void DynamicControl::addEnableButton (MidiParam* param)
{
    enableButton = std::make_unique<VQ_Button> (param);
    enableButton->setColour (juce::TextButton::buttonColourId, juce::Colours::goldenrod.withAlpha (0.0f));
    enableButton->setColour (juce::TextButton::buttonOnColourId, juce::Colours::goldenrod.withAlpha (0.75f));
    enableButton->setAlwaysOnTop (true);
    enableButton->setName ("enable");
    addAndMakeVisible (*enableButton);
    // Adding a child does not change the size, so the layout is run by hand to give the switch its
    // place.
    resized();
}

// Hides the switch only; the parameter behind it is not changed.
void DynamicControl::setAlwaysEnabled()
{
    if (enableButton != nullptr)
        enableButton->setVisible (false);
}

bool DynamicControl::isInRow() const
{
    auto* parent = getParentComponent();
    return parent != nullptr && (bool) parent->getProperties().getWithDefault (rowMarker, false);
}

void DynamicControl::mouseDown (const juce::MouseEvent&)
{
    // The control listens to its children as well, so a press on one that takes clicks also
    // focuses the chain.
    if (auto* host = getEffectsHost())
        host->focus();
}

void DynamicControl::mouseUp (const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStart() > dragThreshold || ! isInRow() || e.originalComponent != this)
        return;

    // A click during an animation must not start another one, because the width is then neither
    // the collapsed nor the expanded one.
    if (animator.isAnimating())
    {
        getParentComponent()->repaint (getBounds());
        return;
    }

    // Collapsing is the default target. With an expanded width of 400, a click on the 20-pixel
    // strip opens it to 400, a click at x = 12 of the open control closes it, and one at x = 150
    // does nothing.
    auto target = getBounds().withWidth (collapsedWidth);

    if (getWidth() == collapsedWidth)
    {
        target.setWidth (expandedWidth);
        animator.animateComponent (this, target, 1.0f, animationMs, false, 1.0, 0.1);
    }

    // The animation check keeps a click that has just started the expansion from turning it round
    // at once.
    if (e.getPosition().x < collapsedWidth && ! animator.isAnimating (this))
        animator.animateComponent (this, target, 1.0f, animationMs, false, 1.0, 0.1);
}

void DynamicControl::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (w >= minimumForResizer && h >= minimumForResizer)
    {
        // Widths passed through during an animation are not recorded, nor are those of a strip
        // under 50 pixels, so a control collapsed from 400 still knows 400 when it opens again.
        if (! animator.isAnimating (this))
            expandedWidth = w;
        resizer.setVisible (true);
    }
    else
    {
        resizer.setVisible (false);
    }

    resizer.setBounds (w - 12, h - 12, 12, 12);

    if (enableButton != nullptr)
        enableButton->setBounds (2, 2, 16, 16);

    repaint();
}

void DynamicControl::paint (juce::Graphics& g)
{
    refreshColors();
    const auto w = getWidth(), h = getHeight();

    auto fill = findColour (StyleSheet::panelColourId);
    auto outline = findColour (StyleSheet::strongPanelColourId);

    // The two highlights multiply: a control in its own window with the mouse over it is drawn at
    // 1.95 times the brightness.
    if (isMouseOverOrDragging (true))
    {
        fill = fill.withMultipliedBrightness (1.3f);
        outline = outline.withMultipliedBrightness (1.3f);
    }

    if (isOnDesktop())
    {
        fill = fill.withMultipliedBrightness (1.5f);
        outline = outline.withMultipliedBrightness (1.5f);
    }

    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 4.0f, 1.0f);

    // While the width is moving only the frame is drawn.
    if (animator.isAnimating (this))
        return;

    g.setColour (findColour (StyleSheet::textToAccent25ColourId));

    const auto drawUpTheLeftEdge = [&] (const juce::String& text)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setFont (12.0f);
        // A quarter turn anticlockwise about a point near the bottom left corner. At h = 100 the
        // box at (2, 80), 80 wide and 20 high, comes to cover x 0 to 20 and y 18 to 98, which
        // leaves the top corner free for the switch.
        g.addTransform (juce::AffineTransform::rotation (-1.57f, 10.0f, (float) h - 10.0f));
        g.drawText (text, 2, h - 20, h - 20, 20, juce::Justification::centred, false);
    };

    if (w > collapsedWidth)
    {
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.drawText (getName(), 20, 4, 100, 15, juce::Justification::centredLeft, false);

        if (referencer != nullptr && referencer->effectsHost != nullptr)
            drawUpTheLeftEdge (referencer->getEffectHostName());
        return;
    }

    // A control without a name of its own shows the referencer's name when collapsed.
    const auto text = getName().isNotEmpty() ? getName() : referencer->name.toString();

    if (h > collapsedWidth)
        drawUpTheLeftEdge (text);
    else
    {
        g.setFont (12.0f);
        g.drawText (text, 0, 0, w, 20, juce::Justification::centred, false);
    }
}

//==============================================================================
ControlsContainer::ControlsContainer (EffectsHost* host)
    : DynamicControl ("Controls", host)
{
    setUp();

    if (host != nullptr)
    {
        const auto names = host->getListOfControls();
        auto* colourSource = getParentComponent() != nullptr ? getParentComponent() : (juce::Component*) this;
        const auto base = colourSource->findColour (StyleSheet::raisedPanelColourId).withSaturation (0.2f);

        for (int i = 0; i < names.size(); ++i)
        {
            auto* b = controlButtons.add (new juce::TextButton (names[i]));
            b->setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
            b->addListener (this);
            b->setWantsKeyboardFocus (false);
            // Hue moves on by 0.02 of the colour circle per button, so the sixth (i = 5) is a
            // tenth of the way round.
            const auto tone = base.withRotatedHue (0.02f * (float) i);
            b->setColour (juce::TextButton::buttonColourId, tone.withMultipliedBrightness (0.8f));
            b->setColour (juce::TextButton::buttonOnColourId, tone);
            addAndMakeVisible (b);
        }
    }

    referencer->addChangeListener (this);
    // Comes after the buttons are made, since the resized() it sets off places them and fits the
    // width to their columns.
    setSize (120, 150);
}

ControlsContainer::ControlsContainer (juce::Component* control)
    : DynamicControl ("Controls", nullptr)
{
    setUp();
    referencer->addChangeListener (this);
    setControlToView (control);
    setSize (120, 150);
}

void ControlsContainer::setUp()
{
    setName ("Control");
    setBaseColorShift (0.03f, 1.06f);
    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    addAndMakeVisible (backButton);
    backButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                  | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    backButton.addListener (this);
    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        backButton.setImages (&sheet->closeIcon, nullptr, nullptr, nullptr, &sheet->closeIcon);
    backButton.toFront (false);
    backButton.setWantsKeyboardFocus (false);

    addKeyListener (this);
    // The base constructor's setSize() has already recorded 400 as the expanded width; this
    // replaces it.
    expandedWidth = 120;
}

ControlsContainer::~ControlsContainer()
{
    // The referencer can be shared and outlive this container, so it must not keep it as a
    // listener.
    referencer->removeChangeListener (this);
    currentControl.reset();
}

void ControlsContainer::setControlToView (juce::Component* control)
{
    if (control == nullptr)
        return;

    setComponentID (control->getName());
    control->setFocusContainerType (FocusContainerType::focusContainer);
    control->setWantsKeyboardFocus (true);
    setName (control->getName());

    // The old control leaves the child list before reset() deletes it.
    if (currentControl != nullptr)
        removeChildComponent (currentControl.get());

    currentControl.reset (control);
    addAndMakeVisible (*currentControl);
    setSize (control->getWidth() + 25, getHeight());

    copyAllExplicitColoursTo (*currentControl);
    // setSize() lays out only when the size really changes; a control as wide as the one before
    // would otherwise get no bounds.
    resized();
}

void ControlsContainer::setControlToView (const juce::String& name)
{
    auto* host = getEffectsHost();
    if (host == nullptr)
        return;

    const auto names = host->getListOfControls();
    if (! names.contains (name, true))
    {
        clearUI();
        return;
    }

    setControlToView (host->createCustomControl (names.indexOf (name)));
}

void ControlsContainer::setControlToView (int index)
{
    // If the chain returns null here, the present view stays as it is.
    if (auto* host = getEffectsHost())
        setControlToView (host->createCustomControl (index));
}

void ControlsContainer::setReferencer (EffectsReferencer::Ptr r)
{
    // Refusing null keeps the referencer set, which the destructor and this method rely on when
    // they unregister.
    if (r == nullptr || r == referencer)
        return;

    // Has to come before the assignment, which may release the last reference to the old handle.
    referencer->removeChangeListener (this);
    referencer = std::move (r);
    referencer->addChangeListener (this);
}

void ControlsContainer::clearUI()
{
    if (currentControl != nullptr)
        removeChildComponent (currentControl.get());

    currentControl.reset();
    setName ("Control");
    // The size is unchanged, so the buttons come back only through this call.
    resized();
    repaint();
}

juce::String ControlsContainer::getTooltip()
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (currentControl.get()))
        return client->getTooltip();

    return DynamicControl::getTooltip();
}

bool ControlsContainer::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (origin != this || ! isDeleteKey (key))
        return false;

    // Takes two presses: the first drops the shown control, the second closes the empty container.
    // In a chain row the second does nothing, since the row owns its items, but the key still
    // counts as used and goes no further.
    if (currentControl != nullptr)
        clearUI();
    else if (! isInRow())
        closeItself();

    return true;
}

void ControlsContainer::buttonClicked (juce::Button* b)
{
    if (b == &backButton)
    {
        clearUI();
        resized();
        return;
    }

    // The constructor adds one button per listed name in order, so a button's position is the
    // control's index; another button gives -1.
    if (const auto i = controlButtons.indexOf (static_cast<juce::TextButton*> (b)); i >= 0)
        if (auto* host = getEffectsHost())
            setControlToView (host->createCustomControl (i));
}

void ControlsContainer::resized()
{
    DynamicControl::resized();
    const auto w = getWidth(), h = getHeight();

    if (currentControl != nullptr)
    {
        backButton.setBounds (w - 17, 2, 15, 15);
        currentControl->setBounds (20, 20, w - 30, h - 25);
        for (auto* b : controlButtons)
            b->setVisible (false);
        return;
    }

    const auto n = controlButtons.size();
    if (n == 0)
        return;

    // With the list showing there is nothing to go back from, so the button shrinks to nothing.
    backButton.setSize (0, 0);

    // Buttons fill columns from top to bottom. With h = 150 and seven buttons the height is 21,
    // six rows fit into the 126 pixels available, and the seventh starts a second column at x =
    // 90.
    auto rowHeight = (float) juce::jlimit (20, 25, h / n);
    for (int i = 0; i < n; ++i)
    {
        const auto available = (float) (h - 24);
        // Too low for a full row: one row of buttons side by side rather than none.
        const auto rows = juce::jmax (1, (int) (available / rowHeight));
        if ((int) (available / rowHeight) >= 1)
            rowHeight = available / (float) rows;

        const auto column = i / rows, row = i % rows;
        auto* b = controlButtons[i];
        b->setBounds (20 + 70 * column, (int) (20.0f + (float) row * rowHeight), 70, (int) rowHeight);
        b->setVisible (w > 50);
    }

    // A collapsed strip is left alone, or it would force itself open again.
    if (w > 25)
    {
        const auto wanted = controlButtons.getLast()->getRight() + 20;
        // setSize() comes back into this method. The rows depend on the height alone, so the
        // second pass wants the same width and stops; seven buttons at h = 150 settle at 180.
        if (wanted != w)
            setSize (wanted, h);
    }
}
