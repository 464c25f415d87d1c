// The synthesizer's preset panel on the real synthesizer: its layout, the staff tools that
// only signed-in staff with the debug display see, its "Out" fader and its preset steps.

#include "SynthEditorTestSupport.h"

#include "presets/views/SearchLayout.h"
#include "ui/editor/Lmr_Preset_Browser.h"

namespace synthPresetBrowserTest
{
using namespace lumenara::test;

class SynthPresetBrowser : public SynthEditorTest
{
protected:
    void TearDown() override
    {
        shared->getUserData().removeProperty ("email", nullptr);
        shared->systemSettings.staffIdentities.clear();
        shared->showDebug = false;
    }

    juce::SharedResourcePointer<MySharedData> shared;
};

TEST_F (SynthPresetBrowser, LaysOutTheMeterSearchAndScopeAndShowsStaffToolsOnlyToStaff)
{
    Lmr_Preset_Browser browser (synth.get());
    browser.setSize (400, 600);

    EXPECT_EQ (browser.getMeter().getBounds(), juce::Rectangle<int> (360, 4, 36, 170));
    EXPECT_EQ (browser.getSearchView().getBounds(), juce::Rectangle<int> (4, 178, 392, 418));
    EXPECT_EQ (browser.getScope().getBounds(), juce::Rectangle<int> (4, 4, 392, 592));
    EXPECT_EQ (browser.getChildComponent (0), &browser.getScope());

    auto* fader = browser.getMeter().getGainSlider();
    ASSERT_NE (fader, nullptr);
    EXPECT_EQ (fader->getMidiParam(), synth->getControlParameter (LumenaraSynthAP::volumeIndex));
    EXPECT_EQ (fader->getName(), "Out");

    // Debug display, signed-in user, staff: only all three together show the tools.
    struct Case { bool debug; bool signedIn; bool staff; };
    for (const auto c : { Case { true, true, false }, Case { true, false, true }, Case { false, true, true }, Case { true, true, true } })
    {
        shared->showDebug = c.debug;
        shared->systemSettings.staffIdentities.clearQuick();
        if (c.staff)
            shared->systemSettings.staffIdentities.add ("crew@example.org");
        if (c.signedIn)
            shared->getUserData().setProperty ("email", "crew@example.org", nullptr);
        else
            shared->getUserData().removeProperty ("email", nullptr);

        browser.refreshUI();
        const auto shown = c.debug && c.signedIn && c.staff;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (browser.getStaffButton (i).isVisible(), shown) << i << c.debug << c.signedIn << c.staff;
    }

    // Staff tools in a column at the left edge.
    EXPECT_EQ (browser.getStaffButton (1).getBounds(), juce::Rectangle<int> (4, 24, 40, 20));
    EXPECT_EQ (browser.getStaffButton (2).getBounds(), juce::Rectangle<int> (4, 44, 40, 20));
    EXPECT_EQ (browser.getStaffButton (3).getBounds(), juce::Rectangle<int> (4, 72, 40, 20));

    // Painted: a rounded panel in the deepest background, its corner left clear.
    const auto image = snapshot (browser);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (3, 300).getAlpha(), 255);
}

TEST_F (SynthPresetBrowser, SwitchesTheSearchBetweenPresetsAndPacks)
{
    Lmr_Preset_Browser browser (synth.get());
    browser.setSize (400, 600);

    browser.setPackMode (true);
    EXPECT_TRUE (browser.isPackMode());
    browser.setPackMode (false);
    EXPECT_FALSE (browser.isPackMode());
    EXPECT_EQ (browser.getSearchView().getSearchParams().kind, (int) SearchParameters::presetSearch);
}

} // namespace synthPresetBrowserTest
