#include "EditorDialogs.h"

#include "ui/style/DisplayAvailability.h"
#include "ui/style/StyleSheet.h"

namespace
{
    /** Shows the dialog's content scaled, and deletes it with itself. */
    class ScaledContent : public juce::Component
    {
    public:
        ScaledContent (std::unique_ptr<juce::Component> c, float scale) : content (std::move (c))
        {
            content->setTransform (juce::AffineTransform::scale (scale));
            addAndMakeVisible (*content);
            setSize ((int) ((float) content->getWidth() * scale), (int) ((float) content->getHeight() * scale));
        }

    private:
        std::unique_ptr<juce::Component> content;
    };
}

void showEditorDialog (juce::Component* content, const juce::String& title)
{
    std::unique_ptr<juce::Component> owned (content);
    if (owned == nullptr || ! isDisplayAvailable())
        return;

    if (owned->getWidth() == 0 || owned->getHeight() == 0)
        owned->setSize (300, 450);

    // Every dialog of the editor is shown at 1.25 times its size.
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new ScaledContent (std::move (owned), 1.25f));
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::raisedPanelColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}

juce::Component* findEditorDialog (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* w = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)); w != nullptr && w->getName() == title)
            return w;

    return nullptr;
}
