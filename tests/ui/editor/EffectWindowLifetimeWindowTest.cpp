// Every internal effect's window, opened from the synthesizer's slot, turned and then made to go
// in each way a session ends one, while the display refreshes and the message loop run. What
// ends a window comes as a click the X server delivered while JUCE's connection to it was
// quiet (a request for the pointer put it aside, as a drag over a knob does all the time), so
// it reaches JUCE when an editor's refresh hands on such events: the window must go after that
// refresh, never within it, where the refresh goes on using the editor and its window's peer.

#include "framework/ChainTestSupport.h"
#include "framework/NativePlugins.h"
#include "framework/views/PluginWindow.h"
#include "ui/style/IdleRefreshRate.h"
#include "ui/style/VQ_Slider.h"
#include "support/BareXServer.h"
#include "SynthEditorTestSupport.h"

#include "ui/editor/AP_Editor.h"

namespace effectWindowLifetimeWindowTest
{
using namespace lumenara::test;

namespace
{
    enum class Way { closeButton, otherEffectChosen, stateRestored, processorDeleted, hostClosesEditor, standaloneQuits };

    const char* describe (Way way)
    {
        switch (way)
        {
            case Way::closeButton:       return "its close button";
            case Way::otherEffectChosen: return "another effect chosen in the slot";
            case Way::stateRestored:     return "a host state that rebuilds the chain";
            case Way::processorDeleted:  return "its processor deleted";
            case Way::hostClosesEditor:  return "the host closing the plug-in's editor";
            case Way::standaloneQuits:   return "the Standalone quitting";
        }
        return "";
    }

    /** Notes whether a component went while a display refresh was polling. */
    struct DeletionWatch : private juce::ComponentListener
    {
        explicit DeletionWatch (juce::Component* c) : watched (c)
        {
            if (c != nullptr)
                c->addComponentListener (this);
        }

        ~DeletionWatch() override
        {
            if (auto* c = watched.getComponent())
                c->removeComponentListener (this);
        }

        void componentBeingDeleted (juce::Component& c) override
        {
            deletedWithinRefresh = IdleRefreshRate::Refreshing::isActive();
            c.removeComponentListener (this);
        }

        bool isGone() const noexcept { return watched == nullptr; }

        juce::Component::SafePointer<juce::Component> watched;
        bool deletedWithinRefresh = false;
    };

    /** A click on the component, delivered by the X server and then put aside by a request for
        the pointer: it waits in Xlib's queue while the connection is quiet. */
    void strandClickOn (juce::Component& target)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre());
        sendClick (*peer, at);
        juce::Desktop::getMousePosition();
    }

    /** A button in a window of its own: the user's click on something that ends the window
        (a menu's choice, a preset, the slot's "remove"). */
    struct TriggerWindow : juce::TextButton
    {
        explicit TriggerWindow (std::function<void()> action) : juce::TextButton ("go")
        {
            onClick = std::move (action);
            setBounds (900, 40, 80, 30);
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            setVisible (true);
        }
    };

    /** The window a host makes for the plug-in's editor: it holds the editor and does not own
        it, and on closing deletes the editor first, as JUCE's plug-in wrappers do. */
    struct HostWindow : juce::DocumentWindow
    {
        HostWindow (juce::AudioProcessor& p, juce::AudioProcessorEditor* e, std::function<void()> onClosed = {})
            : juce::DocumentWindow ("Host", juce::Colours::black, juce::DocumentWindow::closeButton, true),
              processor (p), editor (e), closed (std::move (onClosed))
        {
            setContentNonOwned (editor, true);
            setTopLeftPosition (20, 20);
            setVisible (true);
        }

        ~HostWindow() override { deleteEditor(); }

        void deleteEditor()
        {
            if (editor == nullptr)
                return;

            clearContentComponent();
            processor.editorBeingDeleted (editor);
            delete std::exchange (editor, nullptr);
        }

        void closeButtonPressed() override
        {
            deleteEditor();

            // Called from a copy: it may delete this window.
            if (auto onClosed = closed)
                onClosed();
        }

        juce::AudioProcessor& processor;
        juce::AudioProcessorEditor* editor;
        std::function<void()> closed;
    };

    /** The first knob of the view, dragged up through the window's peer as the mouse does. */
    void turnAKnob (juce::Component& editor)
    {
        std::function<VQ_Slider* (juce::Component&)> firstKnob = [&] (juce::Component& c) -> VQ_Slider*
        {
            for (auto* child : c.getChildren())
            {
                if (auto* knob = dynamic_cast<VQ_Slider*> (child); knob != nullptr && knob->isShowing())
                    return knob;
                if (auto* knob = firstKnob (*child))
                    return knob;
            }
            return nullptr;
        };

        auto* knob = firstKnob (editor);
        auto* peer = editor.getPeer();
        if (knob == nullptr || peer == nullptr)
            return;

        const auto from = peer->getComponent().getLocalPoint (knob, knob->getLocalBounds().getCentre()).toFloat();
        const auto send = [peer] (juce::Point<float> at, juce::ModifierKeys mods)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        };

        send (from, juce::ModifierKeys::leftButtonModifier);
        for (int step = 1; step <= 5; ++step)
        {
            send (from.translated (0.0f, -6.0f * (float) step), juce::ModifierKeys::leftButtonModifier);
            pumpMessages (5);
        }
        send (from.translated (0.0f, -30.0f), {});
    }

    class EffectWindowLifetime : public SynthEditorTest,
                                 public ::testing::WithParamInterface<Way>
    {
    protected:
        EffectWindowLifetime()
        {
            prepare();
            emptyChain = stateOf (*synth);
        }

        ~EffectWindowLifetime() override
        {
            PluginWindow::closeAllCurrentlyOpenWindows();
            pumpMessages (20);
        }

        PluginReferencer& slot() { return *synth->getEffectsHost()->getPluginRef (0); }

        /** The effect in the first slot with its window open and one of its knobs turned. */
        AP_Editor* openTurnedWindow (int type)
        {
            // As a restored session puts it there: the slot's menu offers only some of them.
            slot().adoptPlugin (InternalPlugin::CreatePluginInstance (type));

            // The slot's view button.
            slot().showPlugUI();
            auto* window = PluginWindow::getWindowFor (slot().getEffect()->getPlugin(), false);
            if (window == nullptr || ! pumpUntil ([window] { return window->isShowing(); }))
                return nullptr;

            auto* editor = dynamic_cast<AP_Editor*> (window->getContentComponent());
            if (editor != nullptr)
                turnAKnob (*editor);

            // Drawn and still: from here on the connection stays quiet.
            pumpMessages (150);
            return editor;
        }

        /** Makes the effect's window go in one way and checks that it went after a refresh. */
        void endWindow (int type, Way way)
        {
            const auto context = InternalPlugin::getTypeName (type) + " by " + describe (way);
            SCOPED_TRACE (context.toStdString());

            std::unique_ptr<HostWindow> mainWindow;
            if (way == Way::hostClosesEditor || way == Way::standaloneQuits)
                mainWindow = std::make_unique<HostWindow> (*synth, synth->createEditorIfNeeded(), [this, way, &mainWindow]
                {
                    if (way != Way::standaloneQuits)
                        return;

                    // As the Standalone's shutdown: the window with the editor, then the processor.
                    mainWindow.reset();
                    synth.reset();
                });

            auto* editor = openTurnedWindow (type);
            ASSERT_NE (editor, nullptr);
            DeletionWatch effectEditor (editor);
            DeletionWatch synthEditor (mainWindow != nullptr ? mainWindow->editor : nullptr);

            std::unique_ptr<TriggerWindow> trigger;
            switch (way)
            {
                case Way::closeButton:
                    strandClickOn (*dynamic_cast<juce::DocumentWindow*> (editor->getTopLevelComponent())->getCloseButton());
                    break;

                case Way::otherEffectChosen:
                    trigger = std::make_unique<TriggerWindow> ([this, type]
                    {
                        const auto& offered = NativePlugins::getEntries();
                        const auto other = offered[0].second != type ? offered[0] : offered[1];
                        slot().loadPlugin (NativePlugins::describe (other.first, other.second), true);
                    });
                    break;

                case Way::stateRestored:
                    trigger = std::make_unique<TriggerWindow> ([this] { synth->setStateInformation (emptyChain.getData(), (int) emptyChain.getSize()); });
                    break;

                case Way::processorDeleted:
                    trigger = std::make_unique<TriggerWindow> ([this] { slot().removePlugin(); });
                    break;

                case Way::hostClosesEditor:
                case Way::standaloneQuits:
                    strandClickOn (*mainWindow->getCloseButton());
                    break;
            }

            if (trigger != nullptr)
            {
                pumpUntil ([&] { return trigger->isShowing(); });
                pumpMessages (100);
                strandClickOn (*trigger);
            }

            auto& watched = way == Way::hostClosesEditor ? synthEditor : effectEditor;
            EXPECT_TRUE (pumpUntil ([&] { return watched.isGone(); }, 20000));
            EXPECT_FALSE (effectEditor.deletedWithinRefresh);
            EXPECT_FALSE (synthEditor.deletedWithinRefresh);

            // Whatever is left is closed by its button and the slot emptied for the next one.
            if (auto* leftOpen = effectEditor.watched.getComponent())
            {
                strandClickOn (*dynamic_cast<juce::DocumentWindow*> (leftOpen->getTopLevelComponent())->getCloseButton());
                EXPECT_TRUE (pumpUntil ([&] { return effectEditor.isGone(); }));
                EXPECT_FALSE (effectEditor.deletedWithinRefresh);
            }

            trigger.reset();
            mainWindow.reset();
            if (synth == nullptr)
            {
                synth = std::make_unique<LumenaraSynthAP>();
                waitUntilLoaded (*synth);
                prepare();
            }
            else if (slot().isLoaded())
            {
                slot().removePlugin();
                pumpMessages (20);
            }

            EXPECT_EQ (PluginWindow::getNumOpenWindows(), 0);
        }

        juce::MemoryBlock emptyChain;
    };
}

TEST_P (EffectWindowLifetime, EveryEffectsWindowGoesAfterTheRefreshThatHandsOnWhatEndsIt)
{
    for (const auto type : InternalPlugin::getBuildableTypes())
        endWindow (type, GetParam());
}

std::string nameOf (const ::testing::TestParamInfo<Way>& info)
{
    switch (info.param)
    {
        case Way::closeButton:       return "CloseButton";
        case Way::otherEffectChosen: return "OtherEffectChosen";
        case Way::stateRestored:     return "StateRestored";
        case Way::processorDeleted:  return "ProcessorDeleted";
        case Way::hostClosesEditor:  return "HostClosesEditor";
        case Way::standaloneQuits:   return "StandaloneQuits";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P (EveryWay, EffectWindowLifetime,
                          ::testing::Values (Way::closeButton, Way::otherEffectChosen, Way::stateRestored,
                                             Way::processorDeleted, Way::hostClosesEditor, Way::standaloneQuits),
                          nameOf);

}
