// The clip player's tempo and key panel over a real clip player.

#include "ui/editor/SyncControl.h"

#include "clipplayer/SamplePlayer.h"

#include "framework/ChainTestSupport.h"
#include "EditorTestSupport.h"

namespace syncControlTest
{
using namespace lumenara::test;

namespace
{
    // Reports a position that is present but has no field filled in, so the player sees a host
    // without learning a tempo or a time from it.
    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };

    // Reads the value in the parameter's own units (4 stands for 4, not for a share of the range).
    // The index must name an existing parameter, as the pointer is used unchecked.
    float valueOf (SamplePlayer& p, int index) { return p.getControlParameter (index)->getParamValue(); }
}

TEST (SyncControl, LaysOutItsKnobsChoicesAndSwitches)
{
    defaultStyle();
    SamplePlayer player;
    SyncControl panel (&player);
    EXPECT_EQ (panel.getName(), "Tempo & Key");
    ASSERT_EQ (panel.getWidth(), 180);
    ASSERT_EQ (panel.getHeight(), 150);

    // Three columns of 60 pixels fill the width of 180. The knobs end at y = 22 + 88 = 110 and the
    // boxes start at 130, which leaves a strip between them for the captions.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { &panel.getResyncButton(),   { 0, 0, 62, 20 } },   { &panel.getSyncLockButton(), { 62, 0, 27, 20 } },
        { &panel.getTempoKnob(),      { 0, 22, 60, 88 } },  { &panel.getLengthBox(),      { 0, 130, 60, 20 } },
        { &panel.getPitchKnob(),      { 60, 22, 60, 88 } }, { &panel.getKeyBox(),         { 60, 130, 60, 20 } },
        { &panel.getFreqKnob(),       { 120, 22, 60, 88 } } };
    for (auto& [c, bounds] : expected)
        EXPECT_EQ (c->getBounds(), bounds) << c->getName();

    // Comparing addresses proves the knob is bound to this player's own parameter and not to one
    // that merely has an equal value.
    EXPECT_EQ (panel.getTempoKnob().getMidiParam(), player.getControlParameter (SamplePlayer::tempoParam));
    EXPECT_EQ (panel.getFreqKnob().getMidiParam(), player.getControlParameter (SamplePlayer::speedParam));
    EXPECT_EQ (panel.getPitchKnob().getName(), "Pitch");
    EXPECT_EQ (panel.getFreqKnob().getName(), "Freq");

    auto& key = panel.getKeyBox();
    ASSERT_EQ (key.getNumItems(), 25);
    EXPECT_EQ (key.getItemText (0), " +12");
    // Ids and indices differ here: id 13 is looked up first, because getItemText takes an index.
    // The texts keep their leading space.
    EXPECT_EQ (key.getItemText (key.indexOfItemId (13)), " 0");
    EXPECT_EQ (key.getItemText (24), " -12");
    // Id 0 is how a combo box says that nothing is selected.
    EXPECT_EQ (key.getSelectedId(), 0);

    // Captions above the two choices, in a region no child covers.
    const auto image = panel.createComponentSnapshot ({ 0, 114, 120, 15 }, true);
    // The strip has 120 x 15 = 1800 pixels, so the low bound asks for some text without depending
    // on the font.
    EXPECT_GT (paintedPixels (image), 20);
}

TEST (SyncControl, SyncLockHoldsTheTempoKnobAndTheLengthChoiceResyncs)
{
    defaultStyle();
    SamplePlayer player;
    SyncControl panel (&player);

    // A new player is locked to the master: its tempo is not the user's to set.
    EXPECT_FALSE (panel.getTempoKnob().isEnabled());
    // The point is relative to the button, which is only 27 x 20, so it has to stay small to hit.
    click (panel.getSyncLockButton(), { 5.0f, 5.0f });
    EXPECT_EQ (valueOf (player, SamplePlayer::syncLockParam), 0.0f);
    EXPECT_TRUE (panel.getTempoKnob().isEnabled());
    click (panel.getSyncLockButton(), { 5.0f, 5.0f });
    EXPECT_FALSE (panel.getTempoKnob().isEnabled());

    auto& length = panel.getLengthBox();
    EXPECT_EQ (length.getTextWhenNothingSelected(), player.getControlParameter (SamplePlayer::measureLengthBaseParam)->getCurrentValueAsText());

    // Without a host's play head the length stays; under one it follows and the clip resyncs.
    length.setSelectedId (12, juce::sendNotificationSync);
    // The synchronous notification has run the change handler before this line, so a value still
    // at 1 means choice 12 was turned down and not merely delayed.
    EXPECT_EQ (valueOf (player, SamplePlayer::measureLengthBaseParam), 1.0f);

    FixedPlayHead head;
    player.setPlayHead (&head);
    // A transposition away from zero makes the later check for 0 meaningful: the length choice has
    // to clear these 5 semitones.
    player.getControlParameter (SamplePlayer::pitchSemisParam)->setParamValue (5.0f);
    length.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (valueOf (player, SamplePlayer::measureLengthBaseParam), 4.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::resyncParam), 1.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::pitchSemisParam), 0.0f);

    // A key choice leaves the player as it is.
    panel.getKeyBox().setSelectedId (20, juce::sendNotificationSync);
    EXPECT_EQ (valueOf (player, SamplePlayer::pitchSemisParam), 0.0f);

    // Resetting the tempo lands on 1 despite the range's skew.
    auto* tempo = player.getControlParameter (SamplePlayer::tempoParam);
    // The default is stored as a share of 0 to 1, so it goes back through the skewed range before
    // it is compared; the tolerance covers the rounding of that round trip.
    EXPECT_NEAR (tempo->from0to1 (tempo->getDefaultValue()), 1.0f, 1.0e-4f);
}

TEST (SyncControl, APlayerWithoutParametersLeavesTheControlsUnbound)
{
    defaultStyle();
    SyncControl panel (nullptr);
    EXPECT_EQ (panel.getTempoKnob().getMidiParam(), nullptr);
    EXPECT_TRUE (panel.getTempoKnob().isEnabled());
    // With no player behind the panel, the choice must pass through its handler without touching a
    // parameter.
    panel.getLengthBox().setSelectedId (8, juce::sendNotificationSync);
    EXPECT_GT (paintedPixels (snapshot (panel)), 0);
}

} // namespace syncControlTest
