#pragma once

#include "framework/InternalPlugin.h"
#include "support/MessagePump.h"
#include "ui/style/VQ_Slider.h"
#include "ui/style/WidgetTestSupport.h"

#include <gtest/gtest.h>

/** What the tests of the effects' editors share: an effect from the factory with its editor,
    mouse gestures sent through the window's peer as the window system delivers them (hit
    testing, capture and drag thresholds included), and pictures read back from the window. */
namespace editortest
{
    using namespace lumenara::test;

    /** An effect built by the factory, prepared, with its editor on the desktop. */
    struct EditorOnScreen
    {
        explicit EditorOnScreen (int type, juce::Point<int> at = { 60, 60 })
            : EditorOnScreen (InternalPlugin::CreatePluginInstance (type), at)
        {
        }

        explicit EditorOnScreen (std::unique_ptr<InternalPlugin> effect, juce::Point<int> at = { 60, 60 })
            : processor (std::move (effect))
        {
            defaultStyle();
            processor->prepareToPlay (48000.0, 512);
            editor.reset (processor->createNativeUI());
            window.setSize (editor->getWidth(), editor->getHeight());
            window.addAndMakeVisible (*editor);
            window.setTopLeftPosition (at);
            window.addToDesktop (0);
            window.setVisible (true);
            pumpUntil ([this] { return window.isShowing(); }, 10000);
            pumpMessages (60);
        }

        ~EditorOnScreen()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            window.removeFromDesktop();
            editor.reset();
        }

        template <typename View>
        View& view() { return dynamic_cast<View&> (*editor); }

        MidiParam& param (int index) { return *processor->getControlParameter (index); }

        /** The window's picture of a child's area. */
        juce::Image pictureOf (juce::Component& child)
        {
            return window.createComponentSnapshot (window.getLocalArea (&child, child.getLocalBounds()), true, 1.0f);
        }

        std::unique_ptr<InternalPlugin> processor;
        std::unique_ptr<juce::Component> editor;
        juce::Component window;
    };

    /** The time stamp of the last mouse event sent. Events are sent faster than a hand makes
        them, 20 ms apart at least, so after many of them this runs ahead of the wall clock:
        waiting in real time does not part two gestures, advancing this does. */
    inline juce::int64& mouseEventClock()
    {
        static juce::int64 time = juce::Time::currentTimeMillis();
        return time;
    }

    /** Makes the next press a click of its own, not part of a double-click with the last. */
    inline void passDoubleClickTime()
    {
        mouseEventClock() += juce::MouseEvent::getDoubleClickTimeout() + 100;
    }

    inline void sendMouse (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        auto& time = mouseEventClock();
        time = juce::jmax (time + 20, juce::Time::currentTimeMillis());
        const auto position = peer->getComponent().getLocalPoint (&target, local);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    /** Move to `from`, press, drag to `to` in a few steps, release there. */
    inline void dragThroughPeer (juce::Component& target, juce::Point<float> from, juce::Point<float> to)
    {
        const auto down = juce::ModifierKeys::leftButtonModifier;
        sendMouse (target, from, {});
        sendMouse (target, from, juce::ModifierKeys (down));
        for (int step = 1; step <= 4; ++step)
            sendMouse (target, from + (to - from) * ((float) step / 4.0f), juce::ModifierKeys (down));
        sendMouse (target, to, {});
        pumpMessages (30);
    }

    inline void clickThroughPeer (juce::Component& target, juce::Point<float> at)
    {
        sendMouse (target, at, {});
        sendMouse (target, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        sendMouse (target, at, {});
        pumpMessages (30);
    }

    inline void clickThroughPeer (juce::Component& target)
    {
        clickThroughPeer (target, target.getLocalBounds().getCentre().toFloat());
    }

    /** A point at fractions of a component's size. */
    inline juce::Point<float> at (const juce::Component& c, float fx, float fy)
    {
        return { fx * (float) c.getWidth(), fy * (float) c.getHeight() };
    }

    /** Pixels whose colours differ by more than a little. */
    inline int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 24)
    {
        int n = 0;
        for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
            for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
                n += coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 0 : 1;
        return n;
    }

    /** Pixels unlike a colour. */
    inline int pixelsUnlike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 30)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += coloursClose (image.getPixelAt (x, y), colour, tolerance) ? 0 : 1;
        return n;
    }

    /** Every knob, bar and fader a user can see in a view, nested ones included. */
    inline juce::Array<VQ_Slider*> visibleSliders (juce::Component& root)
    {
        juce::Array<VQ_Slider*> found;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* slider = dynamic_cast<VQ_Slider*> (child))
                {
                    if (slider->isShowing() && slider->getWidth() > 0 && slider->getHeight() > 0)
                        found.add (slider);
                    continue;
                }
                visit (*child);
            }
        };
        visit (root);
        return found;
    }

    /** Every slider of the editor, dragged with the mouse, moves its parameter up; a change of
        the parameter made elsewhere then moves the control's picture back. */
    inline void checkEverySliderDrivesAndFollowsItsParameter (EditorOnScreen& screen, int expectedSliders)
    {
        const auto sliders = visibleSliders (*screen.editor);
        EXPECT_EQ (sliders.size(), expectedSliders);

        for (auto* slider : sliders)
        {
            auto* p = slider->getMidiParam();
            ASSERT_NE (p, nullptr);
            SCOPED_TRACE (p->getName() + " (" + slider->getName() + ")");

            const auto low = slider->isButtonMode() ? 0.0f : 0.25f;
            p->updateValue (low, true, 0.0);
            pumpMessages (20);
            const auto before = p->getValue();
            const auto atLow = screen.pictureOf (*slider);

            // From the middle to past the upper right: every kind of control ends higher (not at
            // the very top, where a position in the measure wraps to its start).
            if (slider->isButtonMode())
                clickThroughPeer (*slider);
            else
                dragThroughPeer (*slider, at (*slider, 0.5f, 0.5f), at (*slider, 1.0f, 0.0f) + juce::Point<float> (20.0f, -20.0f));

            EXPECT_GT (p->getValue(), before + 0.05f);
            EXPECT_FALSE (p->isGesturing());
            const auto moved = screen.pictureOf (*slider);
            EXPECT_GT (differingPixels (atLow, moved), 10);

            p->updateValue (low, true, 0.0);
            pumpMessages (40);
            EXPECT_GT (differingPixels (moved, screen.pictureOf (*slider)), 10);
        }
    }
}
