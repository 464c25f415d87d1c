#include "PluginWindow.h"

namespace
{
    // Oldest first; touched on the message thread only.
    juce::Array<PluginWindow*>& openWindows()
    {
        static juce::Array<PluginWindow*> windows;
        return windows;
    }

    void closeWindowsOf (juce::AudioPluginInstance* instance)
    {
        auto& windows = openWindows();
        for (int i = windows.size(); --i >= 0;)
            if (auto* w = windows[i]; w != nullptr && w->getOwner() == instance)
                delete w;
    }
}

PluginWindow::PluginWindow (juce::Component* editor, juce::AudioPluginInstance* ownerToUse, bool isGenericView)
    : juce::DocumentWindow (editor->getName(), juce::Colours::black,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      owner (ownerToUse),
      generic (isGenericView)
{
    setTitleBarHeight (15);
    setContentOwned (editor, true);
    // Before the window reaches the desktop: on X11 a peer cannot change its always-on-top
    // flag, so setting it later rebuilds the peer and drops the native view an external
    // plug-in's editor has attached to the first one.
    setAlwaysOnTop (true);
    setBroughtToFrontOnMouseClick (true);
    centreWithSize (editor->getWidth() + 10, editor->getHeight() + 10);
    setVisible (true);
    toFront (true);
}

PluginWindow::~PluginWindow()
{
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent()))
        owner->editorBeingDeleted (editor);

    openWindows().removeFirstMatchingValue (this);
    clearContentComponent();
}

PluginWindow* PluginWindow::getWindowFor (juce::AudioPluginInstance* instance, bool useGenericView)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (instance == nullptr)
        return nullptr;

    auto& windows = openWindows();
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
    auto& windows = openWindows();

    // A host may destroy a processor, and with it its chain's plug-ins, off the message
    // thread; windows are only ever touched with the message thread held.
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        if (windows.isEmpty())
            return;

        const juce::MessageManagerLock mml;
        closeWindowsOf (instance);
        return;
    }

    closeWindowsOf (instance);
}

void PluginWindow::closeAllCurrentlyOpenWindows()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& windows = openWindows();
    while (! windows.isEmpty())
        delete windows.getLast();
}

int PluginWindow::getNumOpenWindows()
{
    return openWindows().size();
}

void PluginWindow::closeButtonPressed()
{
    delete this;
}
