#include "PluginWindow.h"

#include "framework/OpenViews.h"
#include "framework/PluginReferencer.h"
#include "ui/style/MonitorArea.h"

#include <map>

namespace PluginWindowDetail
{
    // Oldest first; touched on the message thread only.
    juce::Array<PluginWindow*>& openWindows()
    {
        static juce::Array<PluginWindow*> windows;
        return windows;
    }

    /** Where each instance's window was when it last closed, by instance and kind; forgotten
        when the instance's windows are closed for good. Message thread only. */
    std::map<std::pair<juce::AudioPluginInstance*, bool>, juce::Point<int>>& lastPlaces()
    {
        static std::map<std::pair<juce::AudioPluginInstance*, bool>, juce::Point<int>> places;
        return places;
    }

    void forgetPlacesOf (juce::AudioPluginInstance* instance)
    {
        auto& places = lastPlaces();
        for (auto it = places.begin(); it != places.end();)
            it = it->first.first == instance ? places.erase (it) : std::next (it);
    }

    void closeWindowsOf (juce::AudioPluginInstance* instance)
    {
        auto& windows = PluginWindowDetail::openWindows();
        for (int i = windows.size(); --i >= 0;)
            if (auto* w = windows[i]; w != nullptr && w->getOwner() == instance)
                delete w;

        forgetPlacesOf (instance);
    }
}

PluginWindow::PluginWindow (juce::Component* editor, juce::AudioPluginInstance* ownerToUse, bool isGenericView)
    : juce::DocumentWindow (editor->getName(), juce::Colours::black,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      owner (ownerToUse),
      generic (isGenericView)
{
    OpenViews::setWindowCloser (&PluginWindow::closeCurrentlyOpenWindowsFor);
    setTitleBarHeight (15);
    setContentOwned (editor, true);
    // Before the window reaches the desktop: on X11 a peer cannot change its always-on-top
    // flag, so setting it later rebuilds the peer and drops the native view an external
    // plug-in's editor has attached to the first one.
    setAlwaysOnTop (true);
    setBroughtToFrontOnMouseClick (true);

    // The window wraps the editor at the size the editor chose (setContentOwned sized it so),
    // where it was last closed, or else in the middle of the screen.
    const auto& places = PluginWindowDetail::lastPlaces();
    if (const auto place = places.find ({ owner, generic }); place != places.end())
        setTopLeftPosition (keptOnScreen (getLocalBounds() + place->second).getPosition());
    else
        centreWithSize (getWidth(), getHeight());

    setVisible (true);
    toFront (true);
}

PluginWindow::~PluginWindow()
{
    PluginWindowDetail::lastPlaces()[{ owner, generic }] = getPosition();

    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent()))
        owner->editorBeingDeleted (editor);

    PluginWindowDetail::openWindows().removeFirstMatchingValue (this);
    clearContentComponent();
}

PluginWindow* PluginWindow::getWindowFor (juce::AudioPluginInstance* instance, bool useGenericView)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (instance == nullptr)
        return nullptr;

    auto& windows = PluginWindowDetail::openWindows();
    for (int i = windows.size(); --i >= 0;)
    {
        auto* w = windows.getUnchecked (i);
        if (w->owner == instance && w->generic == useGenericView)
        {
            w->toFront (true);
            return w;
        }
    }

    juce::Component* editor = nullptr;
    if (! useGenericView && instance->hasEditor())
        editor = instance->createEditorIfNeeded();
    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (*instance);

    editor->setName (instance->getName());

    auto* window = new PluginWindow (editor, instance, useGenericView);
    windows.add (window);
    return window;
}

void PluginWindow::closeCurrentlyOpenWindowsFor (juce::AudioPluginInstance* instance)
{
    auto& windows = PluginWindowDetail::openWindows();

    // A host may destroy a processor, and with it its chain's plug-ins, off the message
    // thread; windows are only ever touched with the message thread held.
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        if (windows.isEmpty())
            return;

        const juce::MessageManagerLock mml;
        PluginWindowDetail::closeWindowsOf (instance);
        return;
    }

    PluginWindowDetail::closeWindowsOf (instance);
}

void PluginWindow::closeAllCurrentlyOpenWindows()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& windows = PluginWindowDetail::openWindows();
    while (! windows.isEmpty())
        delete windows.getLast();
}

int PluginWindow::getNumOpenWindows()
{
    return PluginWindowDetail::openWindows().size();
}

void PluginWindow::closeButtonPressed()
{
    delete this;
}

//==============================================================================
void PluginReferencer::showPlugUI()
{
    if (auto* plugin = hostedEffect->getPlugin())
        PluginWindow::getWindowFor (plugin, false);
}
