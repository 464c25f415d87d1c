#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A framed holder for an editor component: a 10-pixel frame in the style's panel colours
    around the content, and a corner to resize it between 300 × 200 and 1200 × 1000 pixels.
    The content is not owned and must outlive the container. Message thread only. */
class PluginContainer : public juce::Component
{
public:
    explicit PluginContainer (juce::Component* content);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComponentBoundsConstrainer& getConstrainer() noexcept     { return constrainer; }

private:
    juce::Component* content;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizer { this, &constrainer };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginContainer)
};
