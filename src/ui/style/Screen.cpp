#include "Screen.h"

#include "MonitorArea.h"

Screen::Screen (juce::Component* c, std::function<void (juce::Component*)> closeCallback)
    : onClose (std::move (closeCallback))
{
    setName ("Screen");

    if (c == nullptr)
        return;

    content.reset (c);
    addAndMakeVisible (c);
    c->addComponentListener (this);

    if (c->getWidth() == 0)
        c->setSize (defaultContentWidth, defaultContentHeight);

    c->centreWithSize (c->getWidth(), c->getHeight());
    c->setRepaintsOnMouseActivity (true);
    c->setVisible (true);

    setVisible (true);
    setOpaque (false);
    setAlwaysOnTop (true);
    toFront (false);
    setInterceptsMouseClicks (true, true);

    if (const auto area = findMainDisplayArea())
    {
        setBounds (*area);
        addToDesktop (juce::ComponentPeer::windowIsTemporary, nullptr);
    }

    c->toFront (true);
    c->setAlwaysOnTop (true);
    resized();
}

Screen::~Screen()
{
    // Deleting the content below tells this overlay that its child went away: it must not end
    // itself a second time.
    ending = true;

    // Ending while a press on it is under way (its content moved out from under the press), the
    // overlay takes the press's release with it: JUCE is told to read the buttons' real state
    // again at the next event, or it would take the button as still held.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        juce::ModifierKeys::getCurrentModifiersRealtime();

    if (onClose)
        onClose (content.get());

    if (content != nullptr)
    {
        content->removeComponentListener (this);
        content.reset();
    }
}

void Screen::releaseContent()
{
    if (content != nullptr)
        content->removeComponentListener (this);

    content.release();
}

void Screen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.7f));
}

void Screen::resized()
{
    if (content != nullptr)
        content->centreWithSize (content->getWidth(), content->getHeight());

    repaint();
}

void Screen::mouseDown (const juce::MouseEvent&)
{
    pressedOnVeil = true;
}

void Screen::mouseUp (const juce::MouseEvent&)
{
    // The overlay ends with the release, not the press: the release of a press on a window that
    // is gone never reaches the program, which then takes the button as still held and makes
    // the user's next click on the editor a drag.
    if (pressedOnVeil && ! ending)
        delete this;
}

void Screen::componentVisibilityChanged (juce::Component&)
{
    if (! ending)
        delete this;
}

void Screen::componentBeingDeleted (juce::Component&)
{
    if (ending)
        return;

    releaseContent();
    delete this;
}

void Screen::childrenChanged()
{
    if (ending || content == nullptr || content->getParentComponent() == this)
        return;

    releaseContent();
    delete this;
}
