#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A frame around one panel: owns it, shows it inset by 4 pixels and takes its size. */
class SimpleHolder : public juce::Component
{
public:
    explicit SimpleHolder (juce::Component* child);
    ~SimpleHolder() override;

    void resized() override;

    juce::Component* getChild() const noexcept { return child.get(); }

private:
    std::unique_ptr<juce::Component> child;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleHolder)
};
