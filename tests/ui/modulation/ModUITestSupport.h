#pragma once

#include "framework/FrameworkTestProcessors.h"
#include "support/MessagePump.h"
#include "ui/style/StyleSheet.h"
#include "../style/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace lumenara::test
{
    /** A processor of the framework with its modulators in given kinds, the shared data (and
        with it the style sheet) in place, and link mode off before and after. */
    class ModUITest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            defaultStyle();
            resetLinking();
        }

        void TearDown() override { resetLinking(); }

        void resetLinking()
        {
            shared->linkMode = false;
            shared->linkingMod = nullptr;
            shared->lastTouchedParam = nullptr;
        }

        /** Gives the processor exactly these slots. */
        void setSlots (std::initializer_list<AutoMod::MOD_TYPE> kinds)
        {
            processor.setNumMods ((int) kinds.size());
            int i = 0;
            for (auto kind : kinds)
                processor.setMod (i++, kind);
        }

        AutoMod::Ptr mod (int slot) { return processor.getMod (slot); }
        MidiParam& param (int index) { return *processor.getControlParameter (index); }
        float amount (int paramIndex, int slot) { return param (paramIndex).getParam()->getModScalar (slot); }

        juce::SharedResourcePointer<MySharedData> shared;
        ScaleProcessor processor;
    };

    inline juce::MouseEvent pressOn (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return mouseEvent (target, at, at, mods);
    }
}
