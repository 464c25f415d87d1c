#include "AP_Editor.h"

#include "ui/style/StyleSheet.h"

AP_Editor::AP_Editor (juce::Component* nativeUI, juce::AudioPluginInstance* processor)
    : juce::AudioProcessorEditor (processor), view (nativeUI),
      windowSettings (sharedData->getSettingsFor (processor->getName()))
{
    if (view != nullptr)
        addAndMakeVisible (*view);

    const auto width = (int) windowSettings.getProperty ("width", view != nullptr ? juce::jmax (view->getWidth(), 100) : 400);
    const auto height = (int) windowSettings.getProperty ("height", view != nullptr ? juce::jmax (view->getHeight(), 100) : 300);

    setResizable (true, true);
    setResizeLimits (100, 100, 4000, 3000);
    setSize (juce::jlimit (100, 4000, width), juce::jlimit (100, 3000, height));
}

AP_Editor::~AP_Editor()
{
    if (auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
    {
        windowSettings.setProperty ("UISeedColor", style->findColour (StyleSheet::seedColourId).toString(), nullptr);
        windowSettings.setProperty ("contrast", style->contrast, nullptr);
        windowSettings.setProperty ("sat", style->saturation, nullptr);
    }

    windowSettings.setProperty ("width", getWidth(), nullptr);
    windowSettings.setProperty ("height", getHeight(), nullptr);
}

void AP_Editor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::backgroundColourId));
}

void AP_Editor::setToolbarVisible (bool shouldBeVisible)
{
    toolbarVisible = shouldBeVisible;
    resized();
}

void AP_Editor::addToolbarComponent (juce::Component* component)
{
    if (component == nullptr || toolbarComponents.contains (component))
        return;

    toolbarComponents.add (component);
    addChildComponent (component);
    resized();
}

void AP_Editor::resized()
{
    auto area = getLocalBounds();

    if (toolbarVisible)
        area.removeFromTop (toolbarHeight);

    for (auto& c : toolbarComponents)
    {
        if (c == nullptr)
            continue;

        c->setBounds (c->getX(), 0, c->getWidth(), toolbarHeight);
        c->setVisible (toolbarVisible);
    }

    if (view != nullptr)
        view->setBounds (area);
}
