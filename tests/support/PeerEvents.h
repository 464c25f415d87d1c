#pragma once

#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lumenara::test
{
    /** Mouse and key input as the window system delivers it: through the peer of the window a
        component is shown in, so that hit-testing, focus changes, mouse listeners and the
        component's own handlers all run as they do for a user. The component must be showing
        on the desktop. Positions are in the component's own coordinates. */
    struct PeerEvents
    {
        static juce::Point<float> toPeer (juce::Component& c, juce::Point<float> local)
        {
            auto* peer = c.getPeer();
            jassert (peer != nullptr);
            return peer->getComponent().getLocalPoint (&c, local);
        }

        static void mouse (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
        {
            if (auto* peer = c.getPeer())
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (c, local), mods,
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::Time::currentTimeMillis());
        }

        static void move (juce::Component& c, juce::Point<float> local)   { mouse (c, local, {}); }
        static void press (juce::Component& c, juce::Point<float> local)  { mouse (c, local, juce::ModifierKeys::leftButtonModifier); }
        static void release (juce::Component& c, juce::Point<float> local) { mouse (c, local, {}); }

        /** A left click at a point, then the messages it posted. */
        static void click (juce::Component& c, juce::Point<float> local)
        {
            move (c, local);
            press (c, local);
            release (c, local);
            pumpMessages (20);
        }

        static void clickCentre (juce::Component& c) { click (c, c.getLocalBounds().getCentre().toFloat()); }

        /** A press, a drag in steps to a point and a release there. */
        static void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 10)
        {
            move (c, from);
            press (c, from);
            for (int i = 1; i <= steps; ++i)
            {
                mouse (c, from + (to - from) * ((float) i / (float) steps), juce::ModifierKeys::leftButtonModifier);
                pumpMessages (2);
            }
            release (c, to);
            pumpMessages (20);
        }

        /** One notch of a mouse wheel over a point (negative deltaY scrolls down). */
        static void wheel (juce::Component& c, juce::Point<float> local, float deltaY)
        {
            if (auto* peer = c.getPeer())
            {
                juce::MouseWheelDetails wheel;
                wheel.deltaX = 0.0f;
                wheel.deltaY = deltaY;
                wheel.isReversed = false;
                wheel.isSmooth = false;
                wheel.isInertial = false;
                move (c, local);
                peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (c, local),
                                        juce::Time::currentTimeMillis(), wheel);
                pumpMessages (20);
            }
        }

        /** Key presses to whatever has the keyboard focus in the component's window. */
        static void type (juce::Component& c, const juce::String& text)
        {
            if (auto* peer = c.getPeer())
                for (auto ch : text)
                    peer->handleKeyPress (juce::KeyPress (ch, {}, ch));
            pumpMessages (20);
        }

        static void key (juce::Component& c, const juce::KeyPress& k)
        {
            if (auto* peer = c.getPeer())
                peer->handleKeyPress (k);
            pumpMessages (20);
        }
    };
}
