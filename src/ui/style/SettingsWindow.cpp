/*
 * Frames one content component and carries it from an overlay to the desktop. The content's size
 * and scale decide the window's size: resized() first brings back the wanted size, then places the
 * buttons. Until the window is placed, a timer polls keepsItsPlace; the timer, a press on the
 * title strip and the desktop button all lead to placeOnDesktop, which stops the timer and enters
 * the window in a list shared by the process. Closing is a delete, and the destructor takes the
 * window off that list.
 */
#include "SettingsWindow.h"

#include "MonitorArea.h"
#include "framework/OpenViews.h"
#include "StyleSheet.h"

namespace
{
    /** The windows on the desktop; touched on the message thread only. */
    juce::Array<SettingsWindow*>& desktopWindows()
    {
        static juce::Array<SettingsWindow*> windows;
        return windows;
    }

    // Null when the default look-and-feel is of another class; the constructor then leaves the
    // desktop button without its icon.
    const StyleSheet* findStyleSheet()
    {
        return dynamic_cast<const StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }
}

SettingsWindow::SettingsWindow (juce::String titleToShow, juce::Component* c, float scaleToUse)
    : title (std::move (titleToShow)),
      content (c),
      scale (scaleToUse * juce::Desktop::getInstance().getGlobalScaleFactor())
{
    OpenViews::setSettingsWindowCloser (&SettingsWindow::closeAllSettingsWindows);
    setName ("Settings Window");

    keepsItsPlace = []
    {
        return juce::Process::isForegroundProcess() && juce::Component::getCurrentlyFocusedComponent() != nullptr;
    };

    if (content != nullptr)
    {
        // Shown at the scale, its top-left corner at (margin, title + margin) of the window.
        content->setTopLeftPosition (0, 0);
        // The translation follows the scale and is not scaled itself, so the content's corner
        // lands at (4, 28) at any scale.
        content->setTransform (juce::AffineTransform::scale (scale).translated ((float) margin, (float) (titleHeight + margin)));
        addAndMakeVisible (*content, 0);
        content->addComponentListener (this);
    }

    addAndMakeVisible (closeButton);
    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // This destroys the button and the callback as well, so nothing may follow the delete.
    closeButton.onClick = [this] { delete this; };

    if (const auto* style = findStyleSheet())
        desktopButton.setImages (&style->windowIcon);
    addAndMakeVisible (desktopButton);
    desktopButton.onClick = [this] { placeOnDesktop(); };

    setOpaque (false);
    setVisible (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    startTimer (100);
    // The size is still 0 by 0, so this call sets the wanted one: content of 300 by 200 at a scale
    // of 1.5 gives 458 by 332.
    resized();
}

SettingsWindow::~SettingsWindow()
{
    desktopWindows().removeAllInstancesOf (this);

    // The content is destroyed after this body has run, and its destructor still notifies its
    // listeners.
    if (content != nullptr)
        content->removeComponentListener (this);
}

int SettingsWindow::wantedWidth() const
{
    return content != nullptr ? (int) ((float) content->getWidth() * scale + (float) (2 * margin)) : 2 * margin;
}

int SettingsWindow::wantedContentHeight() const
{
    return content != nullptr ? (int) ((float) content->getHeight() * scale) : 0;
}

//==============================================================================
void SettingsWindow::placeOnDesktop()
{
    if (onDesktop)
        return;

    // Set before the removal, so that a call arriving while the parent reacts returns above.
    onDesktop = true;

    // Leaving the overlay makes it end itself; from here on the window owns itself.
    if (auto* parent = getParentComponent())
    {
        // Read while the window is still a child; once removed, its position would no longer be
        // counted from the parent's place on the screen.
        const auto screenPosition = getScreenPosition();
        parent->removeChildComponent (this);
        setTopLeftPosition (screenPosition);
    }

    setBounds (keptOnScreen (getBounds()));
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    desktopWindows().add (this);
    stopTimer();
    toFront (true);
    resized();
}

void SettingsWindow::closeAllSettingsWindows()
{
    // Deleted rather than only taken off the desktop: a window left alive would put itself back
    // and keep showing a content whose processor is gone.
    auto& windows = desktopWindows();
    // Each destructor takes its window off the list, which is what ends this loop.
    while (! windows.isEmpty())
        delete windows.getLast();
}

int SettingsWindow::getNumWindowsOnDesktop() noexcept
{
    return desktopWindows().size();
}

void SettingsWindow::timerCallback()
{
    // An empty function counts as a no and sends the window to the desktop.
    if (keepsItsPlace == nullptr || ! keepsItsPlace())
        placeOnDesktop();
}

//==============================================================================
void SettingsWindow::resized()
{
    const auto w = wantedWidth();
    const auto h = wantedContentHeight() + titleHeight + 2 * margin;

    if (w != getWidth() || h != getHeight())
    {
        // The nested call finds the sizes equal and goes on to the buttons, so the recursion is
        // one level deep.
        setSize (w, h);
        return; // setSize lays out again
    }

    closeButton.setBounds (getWidth() - 22, 2, 20, 20);
    desktopButton.setBounds (closeButton.getX() - 22, 2, 20, 20);
    desktopButton.setVisible (! onDesktop);
}

void SettingsWindow::childBoundsChanged (juce::Component* child)
{
    // Placing the buttons in resized() also arrives here; without this test it would centre the
    // window again.
    if (child == nullptr || child != content.get())
        return;

    // Centred at the content's new size; the layout then adds the last margin below it,
    // keeping the top-left corner.
    centreWithSizeSafely (*this, wantedWidth(), wantedContentHeight() + titleHeight + margin);
    resized();

    if (onDesktop)
        setBounds (keptOnScreen (getBounds()));
}

void SettingsWindow::componentVisibilityChanged (juce::Component& c)
{
    // The content is deleted with the window, so code that hides it must not use it afterwards.
    if (&c == content.get() && ! c.isVisible())
        delete this;
}

//==============================================================================
void SettingsWindow::mouseDown (const juce::MouseEvent& e)
{
    // The title strip and the margin below it: the top 30 pixels.
    if (e.eventComponent != this || e.y > 29)
        return;

    // Placed first, so the drag starts on the desktop window; once there, the call returns at
    // once.
    placeOnDesktop();
    dragger.startDraggingComponent (this, e);
}

void SettingsWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (onDesktop && e.eventComponent == this)
        dragger.dragComponent (this, e, nullptr);
}

//==============================================================================
void SettingsWindow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto base = findColour (StyleSheet::backgroundColourId);

    g.setColour (base);
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 4.0f);

    const auto light = base.withMultipliedBrightness (1.35f);
    const auto dark = base.withMultipliedBrightness (0.75f).withRotatedHue (w / 15000.0f);
    g.setGradientFill (juce::ColourGradient (light, 0.2f * w, 0.2f * h, dark, 0.9f * w, 0.9f * h, true));
    // The strokes are 1.5 wide and centred on their outlines: this one covers 0.75 to 2.25 pixels
    // from the edge, the next 0 to 1.5.
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), 4.0f, 1.5f);
    g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax (w - 1.5f, 0.0f), juce::jmax (h - 1.5f, 0.0f), 4.0f, 1.5f);

    const auto raised = findColour (StyleSheet::raisedPanelColourId);
    g.setGradientFill (juce::ColourGradient (raised.withAlpha (0.6f), 0.0f, 0.0f,
                                             raised.withAlpha (0.33f), 0.0f, (float) titleHeight, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, (float) titleHeight, 4.0f);

    g.setColour (findColour (StyleSheet::accentColourId));
    g.setFont (juce::Font (15.0f));
    g.drawText (title, 0, 0, getWidth(), titleHeight, juce::Justification::centred, true);
}
