// The user cards of the properties box and the save panel.

#include "framework/FrameworkTestProcessors.h"
#include "presets/PresetSavePanel.h"
#include "presets/PropertiesBox.h"
#include "support/MessagePump.h"
#include "support/StandinServer.h"

#include <gtest/gtest.h>

namespace userCardsTest
{
using namespace lumenara::test;

TEST (UserCards, ThePropertiesBoxAndTheSavePanelShowTheirUsers)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    juce::SharedResourcePointer<MySharedData> shared;
    API_Adaptor::setUserData (shared->getUserData());
    shared->logout();

    // The properties box asks the service for the user its item names.
    juce::ValueTree item ("preset");
    item.setProperty ("name", "Pad", nullptr);
    item.setProperty ("id", 7, nullptr);
    PropertiesBox box (item);
    box.setSize (300, 300);
    EXPECT_TRUE (box.getUserBox().isVisible());
    EXPECT_EQ (box.getUserBox().getBounds(), juce::Rectangle<int> (4, 220, 292, 72));
    ASSERT_TRUE (pumpUntil ([&] { return box.getUserBox().getNameEditor().getText() == "Ann Example"; }, 10000));

    // The save panel shows the signed-in user's own card, which may be edited.
    juce::ValueTree account ("r");
    account.setProperty ("id", 7, nullptr);
    account.setProperty ("email", "ann@example.org", nullptr);
    account.setProperty ("name", "Ann Example", nullptr);
    shared->update_VQ_UserData (account);

    ScaleProcessor p ("Lumenara Synth");
    PresetSavePanel panel (&p);
    EXPECT_EQ (panel.getUserBox().getBounds(), juce::Rectangle<int> (4, panel.getHeight() - 104, panel.getWidth() - 8, 100));
    EXPECT_EQ (panel.getUserBox().getNameEditor().getText(), "Ann Example");
    EXPECT_TRUE (panel.getUserBox().isEditable());
    shared->logout();
}
}
