#pragma once

#include "MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace lumenara::test
{
    /** Gives a component on screen the keyboard focus. The window system hands its window the
        focus some time after the window asks for it, and a component asks in vain until then:
        this asks again until the component holds the focus, or the time runs out (false). */
    inline bool giveKeyboardFocus (juce::Component& component, int timeoutMs = 10000)
    {
        return pumpUntil ([&]
        {
            if (! component.hasKeyboardFocus (false))
                component.grabKeyboardFocus();
            return component.hasKeyboardFocus (false);
        }, timeoutMs);
    }

    /** Mouse and key input as the window system delivers it: through the peer of the window a
        component is on, so that hit-testing, focus changes, mouse listeners and the
        component's own handlers all run as they do for a user. Points are in the component's
        own coordinates. Each call gives the events a fresh time stamp; pressing twice within
        the double-click time is a double-click, as for a user. */
    class PeerInput
    {
    public:
        explicit PeerInput (juce::Component& target) : target (target) {}

        void move (juce::Point<float> at)                              { send (at, {}); }
        void press (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier) { send (at, buttons); }
        void dragTo (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier) { send (at, buttons); }
        void release (juce::Point<float> at)                           { send (at, {}); pumpMessages (20); }

        void click (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
        {
            move (at);
            press (at, buttons);
            release (at);
        }

        void drag (juce::Point<float> from, juce::Point<float> to, int steps = 4)
        {
            move (from);
            press (from);
            for (int i = 1; i <= steps; ++i)
                dragTo (from + (to - from) * ((float) i / (float) steps));
            release (to);
        }

        void clickCentre() { click (target.getLocalBounds().getCentre().toFloat()); }

        /** A user's two presses lie well within the double-click time, however long the
            program takes over each of them: the events carry the times they were made at,
            a few milliseconds apart, not the times a loaded machine got round to sending
            them (a press answered slowly would otherwise read as a long press). */
        void doubleClick (juce::Point<float> at)
        {
            time = juce::jmax (time, juce::Time::currentTimeMillis());
            const juce::ScopedValueSetter<bool> quick (stampedAsMade, true);
            click (at);
            click (at);
        }

        /** Takes the pointer off the window, as a hand leaving it. The mouse source keeps the
            last position it was given, and a knob drag puts the screen's pointer back where
            the drag began: a window shown later under either spot would find the mouse over
            it. Both go to the screen's top-left corner. */
        void leave()
        {
            move (target.getLocalPoint (nullptr, juce::Point<float> (0.0f, 0.0f)));
            juce::Desktop::setMousePosition ({ 0, 0 });
            pumpMessages (20);
        }

        /** One wheel notch of the given size (0.1 or so is a typical notch). */
        void wheel (juce::Point<float> at, float deltaY)
        {
            move (at);
            juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
            peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (at), nextTime(), details);
            pumpMessages (20);
        }

        /** Typed characters, to whatever has the keyboard focus in the window. */
        void type (const juce::String& text)
        {
            for (auto ch : text)
                peer().handleKeyPress (juce::KeyPress ((int) ch, {}, ch));
            pumpMessages (20);
        }

        void key (const juce::KeyPress& k)
        {
            peer().handleKeyPress (k);
            pumpMessages (20);
        }

    private:
        juce::ComponentPeer& peer() const
        {
            auto* p = target.getPeer();
            EXPECT_NE (p, nullptr) << "the component is not on the screen";
            return *p;
        }

        juce::Point<float> toPeer (juce::Point<float> local) const
        {
            return peer().getComponent().getLocalPoint (&target, local);
        }

        juce::int64 nextTime()
        {
            return time = stampedAsMade ? time + 10 : juce::jmax (time + 1, juce::Time::currentTimeMillis());
        }

        void send (juce::Point<float> at, juce::ModifierKeys buttons)
        {
            peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (at), buttons,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, nextTime());
        }

        juce::Component& target;
        juce::int64 time = 0;
        bool stampedAsMade = false;
    };
}
