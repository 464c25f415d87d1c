// The editors of Moravelle, the multiband compressor, Zestora and the overdrive on a real screen
// (the program runs under Xvfb): mouse gestures and keys go through the window's peer, and
// what the editors show is read back from the window's pixels.

#include "effects/EffectEditorTestSupport.h"
#include "support/PeerInput.h"

#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/dynamics/MoravelleAP.h"
#include "effects/dynamics/views/MultibandCompressorUI.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "effects/dynamics/views/OverdriveUI.h"
#include "effects/dynamics/views/ShaperUI.h"
#include "effects/dynamics/ZestoraProcessor.h"
#include "effects/dynamics/views/ZestoraProcessorUI.h"
#include "framework/InternalPluginType.h"
#include "ui/style/StyleSheet.h"

namespace driveEditorsWindowTest
{
using namespace editortest;

namespace
{
    void doubleClickThroughPeer (juce::Component& target, juce::Point<float> p)
    {
        // Past the double-click time, so the two clicks are not counted with earlier ones.
        passDoubleClickTime();
        const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        sendMouse (target, p, {});
        for (int i = 0; i < 2; ++i)
        {
            sendMouse (target, p, down);
            sendMouse (target, p, {});
        }
        pumpMessages (30);
    }

    void pressKey (juce::Component& target, int keyCode)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (giveKeyboardFocus (target));
        peer->handleKeyPress (juce::KeyPress (keyCode));
        pumpMessages (10);
    }

    int numNodes (MoravelleAP& m, int bank) { return m.getBank (bank).size(); }

    MoravelleUI& moravelleEditor (EditorOnScreen& screen) { return screen.view<MoravelleUI>(); }
}

TEST (DriveEditorsOnScreen, MoravellesCurveTakesNodesAndTheSoundFollowsIt)
{
    EditorOnScreen screen (MORAVELLE_TYPE);
    auto& editor = moravelleEditor (screen);
    auto& moravelle = dynamic_cast<MoravelleAP&> (*screen.processor);
    auto& curve = editor.getCurveGraph();
    ASSERT_EQ (curve.getSelectedBank(), MoravelleAP::bankA);
    const auto nodes = numNodes (moravelle, MoravelleAP::bankA);

    // A double-click on empty space adds a node there and selects it.
    const juce::Point<float> spot (0.3f * (float) curve.getWidth(), 0.2f * (float) curve.getHeight());
    doubleClickThroughPeer (curve, spot);
    ASSERT_EQ (numNodes (moravelle, MoravelleAP::bankA), nodes + 1);
    ASSERT_NE (curve.getSelectedNode(), nullptr);
    const auto [in, out] = curve.toLevels (spot);
    EXPECT_NEAR (curve.getSelectedNode()->in_dB.getParamValue(), in, 0.01f);
    EXPECT_NEAR (curve.getSelectedNode()->out_dB.getParamValue(), out, 0.01f);

    // The gain table follows the drawn curve: at the node's input level the curve's output.
    const auto entry = (int) std::round ((1.0f - in / MoravelleAP::floorDb) * (MoravelleAP::tableSize - 1));
    EXPECT_NEAR (-moravelle.getGainResponse (MoravelleAP::bankA, entry), out, 1.0f);

    // Dragging it down lowers the output there.
    dragThroughPeer (curve, spot, spot.translated (0.0f, 0.3f * (float) curve.getHeight()));
    EXPECT_LT (-moravelle.getGainResponse (MoravelleAP::bankA, entry), out - 5.0f);

    // Delete removes the selected node; a double-click on the selected one too.
    pressKey (curve, juce::KeyPress::deleteKey);
    EXPECT_EQ (numNodes (moravelle, MoravelleAP::bankA), nodes);
    EXPECT_EQ (curve.getSelectedNode(), nullptr);

    doubleClickThroughPeer (curve, spot);
    ASSERT_EQ (numNodes (moravelle, MoravelleAP::bankA), nodes + 1);
    doubleClickThroughPeer (curve, spot);
    EXPECT_EQ (numNodes (moravelle, MoravelleAP::bankA), nodes);

    // The curve on the screen moves with the nodes (away from the floating panels, which
    // lie over the curve's lower middle).
    const auto before = screen.pictureOf (curve);
    doubleClickThroughPeer (curve, { 0.6f * (float) curve.getWidth(), 0.4f * (float) curve.getHeight() });
    ASSERT_EQ (numNodes (moravelle, MoravelleAP::bankA), nodes + 1);
    pumpMessages (60);
    EXPECT_GT (differingPixels (before, screen.pictureOf (curve)), 50);
}

TEST (DriveEditorsOnScreen, EverySliderDrivesItsParameterAndFollowsIt)
{
    struct Case { int type; int sliders; };
    // The multiband compressor's three knobs; Zestora's "Q" and "Mix" with its graphic
    // equaliser's own sliders; the overdrive's ten controls with its equaliser's own.
    const Case cases[] { { MULTIBAND_COMPRESSOR_TYPE, 3 }, { ZESTORA_TYPE, 2 + 31 }, { OVERDRIVE_TYPE, 10 + 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        EditorOnScreen screen (c.type);
        checkEverySliderDrivesAndFollowsItsParameter (screen, c.sliders);
    }

    // Moravelle: "Mix", the two meters' faders and the panels' knobs ("Morph" once morphing
    // is on; "Release" once automatic release is off).
    EditorOnScreen screen (MORAVELLE_TYPE);
    auto& moravelle = dynamic_cast<MoravelleAP&> (*screen.processor);
    moravelle.getControlParameter (MoravelleAP::autoReleaseIndex)->setParamValue (0.0f);
    moravelle.getControlParameter (MoravelleAP::autoMakeupIndex)->setParamValue (0.0f);
    clickThroughPeer (moravelleEditor (screen).getMorphPanel().morphSwitch);
    pumpMessages (40);
    checkEverySliderDrivesAndFollowsItsParameter (screen, 8);
}

TEST (DriveEditorsOnScreen, TheMultibandRowsSetTheirBandsThresholds)
{
    EditorOnScreen screen (MULTIBAND_COMPRESSOR_TYPE);
    auto& bands = screen.view<MBandCompressorUI>().getBands();
    auto& mb = dynamic_cast<MBandCompressorProcessor&> (*screen.processor);
    ASSERT_EQ (bands.getHeight(), 120);

    struct Case { float y; int band; float x; float expected; };
    const Case cases[] {
        { 20.0f, 2, 0.5f, 0.5f },     // the top row is the high band
        { 60.0f, 1, 0.25f, 0.25f },
        { 100.0f, 0, 0.75f, 0.75f },
        { 100.0f, 0, -0.3f, 0.0f },   // left of the panel: the bottom of the range
        { 20.0f, 2, 1.4f, 1.0f },     // right of it: the top
    };

    for (const auto& c : cases)
    {
        auto& threshold = *mb.getControlParameter (bands.thresholdIndexOf (c.band));
        dragThroughPeer (bands, { 0.5f * (float) bands.getWidth(), c.y }, { c.x * (float) bands.getWidth(), c.y });
        EXPECT_NEAR (threshold.getValue(), c.expected, 0.01f) << c.y << ", " << c.x;
        EXPECT_FALSE (threshold.isGesturing());
    }

    // The bar of a band starts at its threshold: a higher one leaves more of the row bare.
    auto& high = *mb.getControlParameter (bands.thresholdIndexOf (2));
    high.updateValue (0.2f, true, 0.0);
    pumpMessages (80);
    const auto longBar = screen.pictureOf (bands);
    high.updateValue (0.8f, true, 0.0);
    pumpMessages (80);
    EXPECT_GT (differingPixels (longBar, screen.pictureOf (bands)), 400);
}

TEST (DriveEditorsOnScreen, ZestorasSwitchesAndItsEqualiserDriveTheEffect)
{
    EditorOnScreen screen (ZESTORA_TYPE);
    auto& editor = screen.view<ZestoraProcessorUI>();
    EXPECT_EQ (editor.getQKnob().getBounds(), juce::Rectangle<int> (616, 52, 50, 110));
    EXPECT_EQ (editor.getMixKnob().getBounds(), juce::Rectangle<int> (616, 166, 50, 110));

    for (auto [button, index] : { std::pair { &editor.getLimitButton(), (int) ZestoraProcessor::useLimiterIndex },
                                  std::pair { &editor.getFilterButton(), (int) ZestoraProcessor::filterMixIndex } })
    {
        auto& p = screen.param (index);
        const auto before = p.getValue();
        const auto off = screen.pictureOf (*button);
        clickThroughPeer (*button);
        EXPECT_NE (p.getValue(), before);

        // The host switches it back: the button shows it.
        const auto on = screen.pictureOf (*button);
        EXPECT_GT (differingPixels (off, on), 10);
        p.updateValue (before, true, 0.0);
        pumpMessages (40);
        EXPECT_GT (differingPixels (on, screen.pictureOf (*button)), 10);
    }
}

TEST (DriveEditorsOnScreen, TheOverdrivesSectionsSitWhereTheyShould)
{
    EditorOnScreen screen (OVERDRIVE_TYPE);
    auto& editor = screen.view<OverdriveUI>();
    using O = OverdriveProcessor;

    EXPECT_EQ (editor.getSlider (O::preGainIndex)->getBounds(), juce::Rectangle<int> (0, 0, 20, 220));
    EXPECT_EQ (editor.getScope().getBounds(), juce::Rectangle<int> (24, 12, 280, 142));
    const auto knob = (int) (700.0f * 0.4f / 5.2f);
    EXPECT_EQ (editor.getSlider (O::fattenIndex)->getBounds(), juce::Rectangle<int> (24, 158, knob, 62));
    EXPECT_EQ (editor.getSlider (O::firstDistIndex)->getX(), (int) (24.0f + 1.2f * 700.0f * 0.4f / 5.2f));
    EXPECT_EQ (editor.getEqualiserView().getBounds(), juce::Rectangle<int> (308, 12, 140, 203));

    const auto graph = editor.getCompressorGraph().getBounds();
    EXPECT_EQ (graph, juce::Rectangle<int> (472, 12, 188, 188));
    EXPECT_EQ (editor.getSlider (O::ratioIndex)->getBounds(), juce::Rectangle<int> (472, 200, 188, 15));
    EXPECT_EQ (editor.getSlider (O::postGainIndex)->getX(), 665);
    EXPECT_EQ (editor.getSlider (O::mixIndex)->getX(), 682);
    for (auto hidden : { (int) O::enabledIndex, (int) O::lowIndex, (int) O::hiIndex })
        EXPECT_FALSE (editor.getSlider (hidden)->isShowing());

    // The headers are kept as a picture: a new colour reaches it.
    const auto header = juce::Rectangle<int> (30, 3, 260, 8);
    const auto reddish = [&] { const auto shot = screen.pictureOf (editor); return header.getWidth() * header.getHeight() - pixelsUnlike (shot, header, juce::Colours::red, 60); };
    EXPECT_LT (reddish(), 50);
    editor.setColour (StyleSheet::paleAccentTextColourId, juce::Colours::red);
    editor.repaint();
    pumpMessages (20);
    EXPECT_GT (reddish(), 800);
}

TEST (DriveEditorsOnScreen, MoravellesBanksMorphAndCrossovers)
{
    EditorOnScreen screen (MORAVELLE_TYPE);
    auto& editor = moravelleEditor (screen);
    auto& moravelle = dynamic_cast<MoravelleAP&> (*screen.processor);
    auto& morph = editor.getMorphPanel();

    // Morphing off: the bank buttons and the "Morph" knob do nothing; on, "B" edits bank B.
    EXPECT_FALSE (morph.bButton.isEnabled());
    EXPECT_FALSE (morph.morphKnob.isEnabled());
    clickThroughPeer (morph.morphSwitch);
    EXPECT_TRUE (moravelle.isMorphEnabled());
    EXPECT_TRUE (moravelle.getControlParameter (MoravelleAP::morphIndex)->isEnabled());
    ASSERT_TRUE (morph.bButton.isEnabled());
    clickThroughPeer (morph.bButton);
    pumpMessages (40);
    EXPECT_TRUE (moravelle.isBankBSelected());
    EXPECT_EQ (editor.getCurveGraph().getSelectedBank(), MoravelleAP::bankB);
    EXPECT_FALSE (editor.getCurveGraph().getPreviousCurvePath().isEmpty());

    // The band: the lower crossover stops just under the upper one, both inside 0 to 1.
    auto& strip = editor.getSpectrumStrip();
    auto& lo = *moravelle.getControlParameter (MoravelleAP::loCrossoverIndex);
    auto& hi = *moravelle.getControlParameter (MoravelleAP::hiCrossoverIndex);
    lo.updateValue (0.2f, true, 0.0);
    hi.updateValue (0.6f, true, 0.0);
    dragThroughPeer (strip, { 0.2f * (float) strip.getWidth(), 15.0f }, { 0.9f * (float) strip.getWidth(), 15.0f });
    EXPECT_NEAR (lo.getValue(), 0.59f, 0.002f);
    EXPECT_FALSE (lo.isGesturing());
    lo.updateValue (0.2f, true, 0.0);
    dragThroughPeer (strip, { 0.6f * (float) strip.getWidth(), 15.0f }, { (float) strip.getWidth() + 200.0f, 15.0f });
    EXPECT_NEAR (hi.getValue(), 1.0f, 0.001f);

    // The band-only switch is the processor's flag.
    clickThroughPeer (editor.getBandOnlyButton());
    EXPECT_TRUE (moravelle.bandOnly.load());

    // The history's zoom: 10 pixels up and right from 600 is 1600 values a second.
    auto& zoom = editor.getHistoryGraph().getZoomButton();
    moravelle.historyRate = 600.0f;
    dragThroughPeer (zoom, { 11.0f, 11.0f }, { 21.0f, 1.0f });
    EXPECT_NEAR (moravelle.historyRate.load(), 1600.0f, 1.0f);
}

TEST (DriveEditorsOnScreen, MoravellesSmallLayoutShowsOnlyTheHistoryAndTheCurve)
{
    EditorOnScreen screen (MORAVELLE_TYPE);
    auto& editor = moravelleEditor (screen);

    EXPECT_EQ (editor.getBounds().getWidth(), 700);
    EXPECT_TRUE (editor.getSpectrumStrip().isShowing());
    EXPECT_EQ (editor.getHistoryGraph().getBounds(), juce::Rectangle<int> (0, 38, 636, 416));
    EXPECT_EQ (editor.getCurveGraph().getX(), 20);
    EXPECT_EQ (editor.getCurveGraph().getY(), 38 + (int) editor.getHistoryGraph().getSeparatorY() + 10);

    editor.setSize (600, 350);
    EXPECT_FALSE (editor.getSpectrumStrip().isShowing());
    EXPECT_FALSE (editor.getLimiterPanel().isShowing());
    EXPECT_FALSE (editor.getMixKnob().isShowing());
    EXPECT_EQ (editor.getHistoryGraph().getBounds(), juce::Rectangle<int> (-17, 0, 617, 350));
    EXPECT_EQ (editor.getCurveGraph().getWidth(), 600);

    // Below 150 × 100 nothing moves.
    const auto curve = editor.getCurveGraph().getBounds();
    editor.setSize (140, 90);
    EXPECT_EQ (editor.getCurveGraph().getBounds(), curve);
}

} // namespace driveEditorsWindowTest
