// The synthesizer's editor view on the real synthesizer: where its sections go at the start
// and as the view buttons change them, and what the "Poly" switch and the processor's
// broadcasts change.

#include "SynthEditorTestSupport.h"

#include "online/views/UserLayoutStrip.h"
#include "ui/editor/AP_Editor.h"
#include "presets/views/SearchLayout.h"
#include "ui/editor/LumenaraSynthUI.h"
#include "ui/modulation/ModRow.h"

namespace lumenaraSynthUITest
{
using namespace lumenara::test;

namespace
{
    using R = juce::Rectangle<int>;

    /** The parameter a click on the graph sets vertically (and "Filter Freq" horizontally). */
    MidiParam* verticalAxisOf (FilterGraph& graph, MidiParam& freq, MidiParam& res, MidiParam& gain)
    {
        for (auto* p : { &freq, &res, &gain })
            p->updateValue (0.1f, false, 0.0);

        click (graph, { graph.getWidth() * 0.25f, graph.getHeight() * 0.25f });

        if (std::abs (freq.getValue() - 0.25f) > 0.02f)
            return nullptr;
        for (auto* p : { &res, &gain })
            if (std::abs (p->getValue() - 0.75f) < 0.02f)
                return p;
        return nullptr;
    }

    void clickButton (juce::Button& b)
    {
        b.triggerClick();
        pumpMessages (20);
    }
}

class SynthEditorView : public SynthEditorTest
{
protected:
    SynthEditorView() { view = std::make_unique<LumenaraSynthUI> (synth.get()); }

    /** The bounds of a visible section, or an empty rectangle for a hidden one. */
    R shown (juce::Component& c) const { return c.isVisible() ? c.getBounds() : R(); }

    std::unique_ptr<LumenaraSynthUI> view;
};

TEST_F (SynthEditorView, StartsWithKeysModulatorsEffectsAndSearchAt950By650)
{
    EXPECT_EQ (view->getBounds(), R (0, 0, 950, 650));
    EXPECT_EQ (shown (view->getKeyboardStrip()), R (0, 520, 950, 130));
    EXPECT_EQ (shown (view->getModRow()), R (0, 374, 950, 146));
    EXPECT_EQ (shown (view->getEffectsStrip()), R (671, 0, 279, 361));
    EXPECT_EQ (shown (view->getPresetSearch()), R (285, 37, 380, 337));
    EXPECT_FALSE (view->getFilterStrip().isVisible());
    EXPECT_EQ (view->getScope().getBounds(), view->getLocalBounds());
    EXPECT_EQ (view->getChildComponent (0), &view->getScope());

    const bool startsOn[] = { false, true, true, true, true, false };
    for (int i = 0; i < LumenaraSynthUI::numViewModes; ++i)
    {
        auto& button = view->getViewButton ((LumenaraSynthUI::ViewMode) i);
        EXPECT_EQ (button.getBounds(), R (395 + 27 * i, 3, 25, 25)) << i;
        EXPECT_EQ (button.getToggleState(), startsOn[i]) << i;
    }

    // The keyboard strip: wheels left, "Poly" and its two sliders right, the notes over the keys.
    EXPECT_EQ (view->getPitchWheel().getBounds(), R (0, 6, 30, 124));
    EXPECT_EQ (view->getModWheel().getBounds(), R (30, 6, 30, 124));
    EXPECT_EQ (view->getPolyButton().getBounds(), R (890, 6, 60, 20));
    EXPECT_EQ (view->getSlider (LumenaraSynthAP::pitchBendAmountIndex)->getBounds(), R (890, 26, 30, 104));
    EXPECT_EQ (view->getSlider (LumenaraSynthAP::portamentoSpeedIndex)->getBounds(), R (920, 26, 30, 104));
    EXPECT_EQ (view->getKeyboard().getBounds(), R (66, 6, 818, 124));
    EXPECT_EQ (view->getNoteDisplay().getBounds(), view->getKeyboard().getBounds());
    EXPECT_EQ (view->getKeyboardStrip().getChildren().getLast(), &view->getNoteDisplay());

    EXPECT_EQ (view->getSlider (LumenaraSynthAP::filterFreqIndex)->getName(), "Freq");
    EXPECT_EQ (view->getSlider (LumenaraSynthAP::filterResIndex)->getName(), "Res");

    // Painted, the effects strip carries its pale header, and the keys show under the display.
    const auto image = snapshot (*view);
    const auto& strip = view->getEffectsStrip();
    EXPECT_TRUE (coloursClose (image.getPixelAt (strip.getX() + 3, 6), strip.findColour (StyleSheet::paleAccentTextColourId, true), 8));
    const auto keys = view->getKeyboard().getBounds() + view->getKeyboardStrip().getPosition();
    EXPECT_GT (shareOfColour (image, keys.withTrimmedTop (keys.getHeight() - 12).reduced (4, 0),
                              view->getKeyboard().findColour (0x1005000), 40), 0.3f);
}

TEST_F (SynthEditorView, ViewButtonsShowAndHideTheSections)
{
    using V = LumenaraSynthUI::ViewMode;
    struct Step
    {
        V click;
        R keyboard, mods, effects, filter, search;
    };

    const Step steps[] = {
        // Without the search, the filter strip takes the centre above the modulators.
        { V::Browse, R (0, 520, 950, 130), R (0, 374, 950, 146), R (671, 0, 279, 361), R (285, 31, 380, 343), R() },
        // Without the modulators it reaches down to the keys.
        { V::Mods, R (0, 520, 950, 130), R(), R (671, 0, 279, 361), R (285, 31, 380, 489), R() },
        // Modulators back and keys off: the row sits at the bottom.
        { V::Mods, R (0, 520, 950, 130), R (0, 374, 950, 146), R (671, 0, 279, 361), R (285, 31, 380, 343), R() },
        { V::Keys, R(), R (0, 504, 950, 146), R (671, 0, 279, 361), R (285, 31, 380, 473), R() },
        // The controls off hide the effects and the filter; the search spans the width.
        { V::Browse, R(), R (0, 504, 950, 146), R (671, 0, 279, 361), R(), R (285, 37, 380, 467) },
        { V::Controls, R(), R (0, 504, 950, 146), R(), R(), R (0, 37, 950, 467) },
        // "Empty" hides every section; "All" shows them all again.
        { V::Empty, R(), R(), R(), R(), R() },
        { V::All, R (0, 520, 950, 130), R (0, 374, 950, 146), R (671, 0, 279, 361), R(), R (285, 37, 380, 337) },
    };

    int n = 0;
    for (const auto& step : steps)
    {
        clickButton (view->getViewButton (step.click));
        ++n;
        EXPECT_EQ (shown (view->getKeyboardStrip()), step.keyboard) << n;
        EXPECT_EQ (shown (view->getModRow()), step.mods) << n;
        EXPECT_EQ (shown (view->getEffectsStrip()), step.effects) << n;
        EXPECT_EQ (shown (view->getFilterStrip()), step.filter) << n;
        EXPECT_EQ (shown (view->getPresetSearch()), step.search) << n;

        // The account strip keeps its corner above whatever sections show.
        EXPECT_EQ (view->getUserStrip().getBounds(), R (6, 1, 273, 30)) << n;
        for (auto area : { step.keyboard, step.mods, step.effects, step.filter, step.search })
            EXPECT_FALSE (view->getUserStrip().getBounds().intersects (area)) << n << " " << area.toString();
        for (int i = 0; i < LumenaraSynthUI::numViewModes; ++i)
            EXPECT_FALSE (view->getUserStrip().getBounds().intersects (view->getViewButton ((LumenaraSynthUI::ViewMode) i).getBounds())) << n;
    }

    EXPECT_TRUE (view->getViewButton (V::All).getToggleState());
    EXPECT_FALSE (view->getViewButton (V::Empty).getToggleState());

    // "All" clicked again turns itself off but keeps every section on.
    clickButton (view->getViewButton (V::All));
    EXPECT_FALSE (view->getViewButton (V::All).getToggleState());
    for (auto section : { V::Keys, V::Controls, V::Browse, V::Mods })
        EXPECT_TRUE (view->getViewButton (section).getToggleState()) << (int) section;

    // Hidden sections leave the view's area; "Empty" leaves the scope, the buttons and the
    // account strip alone.
    clickButton (view->getViewButton (V::Empty));
    EXPECT_EQ (view->getKeyboardStrip().getY(), 650);
    EXPECT_EQ (view->getModRow().getY(), 650);
    EXPECT_EQ (view->getEffectsStrip().getX(), 950);
    for (auto* child : view->getChildren())
        if (child->isVisible() && ! child->getBounds().isEmpty() && child->getBounds().intersects (view->getLocalBounds()))
            EXPECT_TRUE (child == &view->getScope() || child == &view->getUserStrip() || dynamic_cast<juce::DrawableButton*> (child) != nullptr) << child->getName();
}

TEST_F (SynthEditorView, PolyAndMpeModeDecideWhichSlidersApply)
{
    auto& glide = *view->getSlider (LumenaraSynthAP::portamentoSpeedIndex);
    auto& bendRange = *view->getSlider (LumenaraSynthAP::pitchBendAmountIndex);
    prepare();

    // The switch shows the processor's mode from the start.
    EXPECT_TRUE (synth->isPoly());
    EXPECT_TRUE (view->getPolyButton().getToggleState());
    EXPECT_FALSE (glide.isEnabled());

    clickButton (view->getPolyButton());
    EXPECT_FALSE (synth->isPoly());
    EXPECT_TRUE (glide.isEnabled());

    // MPE mode switched by the processor reaches the view with its next broadcast.
    synth->setMPEEnabled (true);
    EXPECT_TRUE (bendRange.isEnabled());
    synth->sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return ! bendRange.isEnabled(); }));

    synth->setPolyNote (true);
    synth->sendChangeMessage();
    pumpMessages (20);
    ASSERT_TRUE (pumpUntil ([&] { return view->getPolyButton().getToggleState(); }));
    EXPECT_FALSE (glide.isEnabled());

    // A slider's own refresh (its control moved, or its value was shown again) keeps what the
    // mode says.
    synth->getControlParameter (LumenaraSynthAP::portamentoSpeedIndex)->setParamValue (0.5f);
    pumpMessages (20);
    glide.refreshUI();
    bendRange.refreshUI();
    EXPECT_FALSE (glide.isEnabled());
    EXPECT_FALSE (bendRange.isEnabled());
}

TEST_F (SynthEditorView, TheFilterStripDrivesTheVoicesFilterAndFollowsItsShape)
{
    clickButton (view->getViewButton (LumenaraSynthUI::Browse));
    ASSERT_EQ (shown (view->getFilterStrip()), R (285, 31, 380, 343));

    auto& graph = view->getFilterGraph();
    EXPECT_EQ (graph.getBounds(), R (14, 0, 314, 161));
    EXPECT_EQ (view->getSpectrumView().getBounds(), graph.getBounds());
    EXPECT_EQ (view->getSlider (LumenaraSynthAP::filterResIndex)->getBounds(), R (0, 0, 14, 161));
    EXPECT_EQ (view->getSlider (LumenaraSynthAP::filterFreqIndex)->getBounds(), R (14, 161, 314, 14));
    EXPECT_EQ (view->getOutputMeter().getBounds(), R (334, 0, 40, 161));
    ASSERT_NE (graph.getFilter(), nullptr);

    auto* freq = synth->getControlParameter (LumenaraSynthAP::filterFreqIndex);
    auto* res = synth->getControlParameter (LumenaraSynthAP::filterResIndex);
    auto* gain = synth->getControlParameter (LumenaraSynthAP::filterGainIndex);

    // Shapes chosen in the graph reach every voice; the vertical axis drives the gain only for
    // the shelves.
    for (const auto [shape, yParam] : { std::pair (2, res), std::pair (5, gain), std::pair (6, gain), std::pair (7, res), std::pair (1, res) })
    {
        graph.getShapeBox().setSelectedId (shape);
        pumpMessages (10);
        EXPECT_EQ (synth->getFilterType(), shape);
        EXPECT_EQ (synth->getPoolVoice (3)->getFilter().getFilterBand().filterType.load(), shape);
        EXPECT_EQ (verticalAxisOf (graph, *freq, *res, *gain), yParam) << shape;
    }

    graph.getOrderBox().setSelectedId (4);
    pumpMessages (10);
    EXPECT_EQ (synth->getPoolVoice (0)->getFilter().getFilterBand().order.load(), 4);

    // A shape the box does not offer, restored by the processor, drives the gain, and an order
    // change keeps it instead of passing the box's missing choice on.
    synth->rebuildFilter (8, 2);
    synth->sendChangeMessage();
    pumpMessages (20);
    EXPECT_EQ (verticalAxisOf (graph, *freq, *res, *gain), gain);
    graph.getShapeBox().setSelectedIndex (-1, juce::dontSendNotification);
    graph.getOrderBox().setSelectedId (8);
    pumpMessages (10);
    EXPECT_EQ (synth->getFilterType(), 8);
    EXPECT_EQ (synth->getPoolVoice (0)->getFilter().getFilterBand().order.load(), 8);
}

//==============================================================================
/** An instance made where its default instrument is not (a copy away from its folders, a
    package without them). */
class SynthWithoutItsInstrument : public SynthEditorTest
{
protected:
    SynthWithoutItsInstrument()
    {
        synth.reset();
        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", missing.getFullPathName().toRawUTF8(), 1);
        synth = std::make_unique<LumenaraSynthAP>();
        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
        waitUntilLoaded (*synth);
    }

    const juce::File missing = makeTempFolder ("no-instrument").getChildFile ("Clean Grand");
};

TEST_F (SynthWithoutItsInstrument, ItsEditorSaysWhyNothingPlaysUntilAnInstrumentIsIn)
{
    EXPECT_TRUE (synth->getMissingInstrumentReason().contains (missing.getFullPathName())) << synth->getMissingInstrumentReason();

    std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditor());
    auto* window = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (window, nullptr);
    auto& notice = window->getLayout().getNotificationScreen();

    notice.timerCallback();
    EXPECT_TRUE (notice.isVisible());
    EXPECT_TRUE (notice.getShownText().contains ("No instrument to play")) << notice.getShownText();
    EXPECT_TRUE (notice.getShownText().contains (missing.getFullPathName())) << notice.getShownText();

    // Painted over the editor: a box across the middle, wider than a short notice's, holding
    // the whole text in several lines of the text's colour.
    const auto image = snapshot (notice);
    const auto centre = notice.getLocalBounds().getCentre();
    const auto text = notice.findColour (StyleSheet::textColourId);
    int linesWithText = 0;
    for (int y = centre.y - 70; y < centre.y + 70; y += 4)
        linesWithText += shareOfColour (image, { centre.x - 220, y, 440, 4 }, text, 60) > 0.01f ? 1 : 0;
    EXPECT_GE (linesWithText, 6);
    EXPECT_TRUE (coloursClose (image.getPixelAt (centre.x - 230, centre.y + 70), notice.findColour (StyleSheet::panelColourId), 12));

    // Once an instrument is in, the notice goes.
    ASSERT_TRUE (loadSineInstrument());
    ASSERT_TRUE (pumpUntil ([&] { notice.timerCallback(); return ! notice.isVisible(); }, 5000));
    EXPECT_TRUE (notice.getShownText().isEmpty());
}

} // namespace lumenaraSynthUITest
