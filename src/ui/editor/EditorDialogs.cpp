#include "EditorDialogs.h"

#include "ui/style/DisplayAvailability.h"
#include "ui/style/Screen.h"
#include "ui/style/SettingsWindow.h"

void showEditorDialog (juce::Component* content, const juce::String& title)
{
    std::unique_ptr<juce::Component> owned (content);
    if (owned == nullptr || ! isDisplayAvailable())
        return;

    if (owned->getWidth() == 0 || owned->getHeight() == 0)
        owned->setSize (Screen::defaultContentWidth, Screen::defaultContentHeight);

    // Every dialog of the editor is shown at 1.25 times its size. The overlay owns the window
    // and the window the content; nobody keeps a pointer to either.
    new Screen (new SettingsWindow (title, owned.release(), 1.25f), {});
}

SettingsWindow* findEditorDialog (const juce::String& title)
{
    // A dialog sits inside its overlay until it moves onto the desktop as a window of its own.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* c = desktop.getComponent (i);
        if (auto* screen = dynamic_cast<Screen*> (c))
            c = screen->getContent();

        if (auto* w = dynamic_cast<SettingsWindow*> (c); w != nullptr && w->getTitle() == title)
            return w;
    }

    return nullptr;
}

void closeEditorDialogOf (juce::Component& content)
{
    // Deferred: the content is usually closing from one of its own buttons' clicks.
    if (auto* window = content.findParentComponentOfClass<SettingsWindow>())
        juce::MessageManager::callAsync ([w = juce::Component::SafePointer<SettingsWindow> (window)]
                                         { delete w.getComponent(); });
}
