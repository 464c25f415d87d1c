/*
 * Takes the child's full size for itself, so the first layout leaves the child 8 pixels smaller
 * each way.
 */
#include "SimpleHolder.h"

SimpleHolder::SimpleHolder (juce::Component* c) : child (c)
{
    if (child != nullptr)
    {
        addAndMakeVisible (*child);
        setSize (child->getWidth(), child->getHeight());
    }
}

SimpleHolder::~SimpleHolder() = default;

void SimpleHolder::resized()
{
    if (child != nullptr)
        child->setBounds (4, 4, getWidth() - 8, getHeight() - 8);
}
