/*
 * Drives ParameterValueObject through its public calls and checks what a caller can read back: the
 * modulation buffer and total, per-slot amounts, ranges and quantisation, change stamps,
 * automation curves and icons. Each test builds its own objects, so values do not carry over, but
 * the block start time and the buffer pool are shared between objects. The modulation tests follow
 * the order of a block: a clear or a replace begins it, writes follow, and a commit or a read ends
 * it. Table-driven tests run their steps in order and print the step's label or index when one
 * fails.
 */
#include "framework/ParameterValueObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace parameterValueObjectTest
{
namespace
{
    // Tests read the count straight after a write, so it only works if listeners are called before
    // the write returns.
    struct CountingListener : ParameterValueObject::Listener
    {
        int calls = 0;
        void PVO_Changed (ParameterValueObject&) override { ++calls; }
    };
}

TEST (ParameterValueObject, ModulationBuffersAreBoundedAndAmountsGrowOnRead)
{
    ParameterValueObject::Ptr v (new ParameterValueObject());
    // Index 2047 is the last frame of a 2048-frame buffer, so the clear below has to reach the
    // very end.
    v->getModBuffer()[2047] = 5.0f;
    v->addToModTotal (0.3f);
    // Asks for twice the buffer's length: the clear must stop at the buffer's end, and it also
    // resets the total of 0.3.
    v->clearModBuffer (4096);
    EXPECT_EQ (v->getModTotal(), 0.0f);
    EXPECT_EQ (v->getModBuffer()[2047], 0.0f);

    // A clearing wipes what the block before wrote, also when the blocks change size.
    v->clearModBuffer (512);
    std::fill (v->getModBuffer(), v->getModBuffer() + 512, 1.0f);
    // The new block is 64 frames but the one before wrote 512. Wiping just 64 would leave ones in
    // frames 64 to 511, which the check of frame 511 catches.
    v->clearModBuffer (64);
    EXPECT_EQ (v->readModBuffer()[63], 0.0f);
    EXPECT_EQ (v->readModBuffer()[511], 0.0f);
    v->getModBuffer()[40] = 1.0f;
    v->clearModBuffer (512);
    EXPECT_EQ (v->readModBuffer()[40], 0.0f);

    v->getModBuffer()[10] = 0.5f;
    v->addToModTotal (0.25f);
    // The displayed value comes from the total alone: it is 0.25 although frame 10 of the buffer
    // holds 0.5.
    v->commitVisualModulation();
    EXPECT_EQ (v->getVisualModValue(), 0.25f);

    // Reading slot 7 grows the amounts to 8 entries, while a negative slot just reads zero.
    EXPECT_EQ (v->getModScalar (7), 0.0f);
    EXPECT_EQ (v->getNumModScalars(), 8);
    EXPECT_EQ (v->getModScalar (-1), 0.0f);

    v->setModScalar (0, 0.1f);
    v->setModScalar (1, 0.2f);
    v->setModScalar (2, 0.3f);
    // Later slots move down by one, so the 0.3 from slot 2 is now found in slot 1.
    v->removeModScalar (1);
    EXPECT_FLOAT_EQ (v->getModScalar (1), 0.3f);
}

TEST (ParameterValueObject, AValueMadeAfterOthersWereDroppedStartsWithAnEmptyBuffer)
{
    // Buffers go back to a pool when their values go: whatever the dropped ones held (a
    // written block, a block written and cleared, nothing), a new value reads zeros.
    const std::function<void (ParameterValueObject&)> uses[] {
        [] (ParameterValueObject& v) { std::fill (v.getModBuffer(), v.getModBuffer() + 2048, 0.75f); },
        [] (ParameterValueObject& v) { v.clearModBuffer (512); v.getModBuffer()[300] = 1.0f; v.clearModBuffer (512); },
        [] (ParameterValueObject&) {}
    };

    for (const auto& use : uses)
    {
        {
            // The vector's scope ends before the second batch is built, so all 40 values are gone
            // by then.
            std::vector<ParameterValueObject::Ptr> dropped;
            for (int i = 0; i < 40; ++i)
            {
                dropped.emplace_back (new ParameterValueObject());
                use (*dropped.back());
            }
        }

        // Kept alive together, the new values need 40 separate buffers, as many as were just
        // dropped.
        std::vector<ParameterValueObject::Ptr> made;
        for (int i = 0; i < 40; ++i)
        {
            made.emplace_back (new ParameterValueObject());
            // Read without a clear first, so the zeros have to be there from construction.
            const auto* buffer = made.back()->readModBuffer();
            ASSERT_TRUE (std::all_of (buffer, buffer + ParameterValueObject::maxBlockSize, [] (float x) { return x == 0.0f; })) << i;
        }
    }
}

TEST (ParameterValueObject, AReplacedBufferReadsAsAClearedOneOnceItsFramesAreStored)
{
    // A writer that stores frames 0..n-1 itself must find every frame past them zero, whatever
    // the blocks before wrote, and its frames must be cleared by the next block's clearing.
    const struct { const char* before; int beforeFrames; bool written; int frames; } cases[] {
        { "nothing written",              512, false, 64 },
        { "a longer block written",       512, true,  64 },
        { "a shorter block written",       32, true,  64 },
        { "a block as long written",       64, true,  64 },
        { "a whole-size block written",  2048, true,   1 },
    };

    for (const auto& c : cases)
    {
        ParameterValueObject::Ptr v (new ParameterValueObject());
        v->clearModBuffer (c.beforeFrames);
        if (c.written)
            std::fill (v->getModBuffer(), v->getModBuffer() + c.beforeFrames, 1.0f);
        // A leftover total, which replacing the buffer must reset just as a clear does.
        v->addToModTotal (0.5f);

        // Only frames from c.frames on are promised zero, so the fill must store every frame
        // before them. With 512 written and 64 replaced, frames 64 to 511 still held ones and have
        // to be wiped.
        auto* buffer = v->replaceModBufferInOwnPass (c.frames);
        std::fill (buffer, buffer + c.frames, 2.0f);

        EXPECT_EQ (v->getModTotal(), 0.0f) << c.before;
        EXPECT_TRUE (std::all_of (buffer, buffer + c.frames, [] (float x) { return x == 2.0f; })) << c.before;
        EXPECT_TRUE (std::all_of (buffer + c.frames, buffer + ParameterValueObject::maxBlockSize, [] (float x) { return x == 0.0f; })) << c.before;

        // The clear must cover frames stored through the pointer returned above. The same pointer
        // is read afterwards, so the buffer must not move.
        v->clearModBuffer (c.frames);
        EXPECT_TRUE (std::all_of (buffer, buffer + ParameterValueObject::maxBlockSize, [] (float x) { return x == 0.0f; })) << c.before;
    }
}

TEST (ParameterValueObject, ModulatedSlotsFollowEveryChangeOfTheAmounts)
{
    // The audio thread skips a value whose bits are all clear: a missed bit silences a
    // modulator, a stale one only costs time.
    ParameterValueObject::Ptr v (new ParameterValueObject());
    EXPECT_EQ (v->getModulatedSlots(), 0u);

    // Each step starts from the bits the last one left. Slots 0, 3 and 63 give 1 + 8 + the top
    // bit; slot 64 is out of range and changes nothing; zeroing slot 0 drops the 1. Removing slot
    // 1 shifts 3 to 2 and 63 to 62, and removing 62 leaves bit 2, which is 4.
    const struct { const char* step; std::function<void()> change; juce::uint64 bits; } steps[] {
        { "amounts set",              [&] { v->setModScalar (0, 0.5f); v->setModScalar (3, -1.0f); v->setModScalar (63, 0.1f); }, 0x8000000000000009ull },
        { "a slot past the last",     [&] { v->setModScalar (64, 1.0f); },                                                         0x8000000000000009ull },
        { "an amount back to zero",   [&] { v->setModScalar (0, 0.0f); },                                                          0x8000000000000008ull },
        { "a slot removed moves the later ones down", [&] { v->removeModScalar (1); },                                              0x4000000000000004ull },
        { "the last amount removed",  [&] { v->removeModScalar (62); },                                                            0x0000000000000004ull },
    };

    for (const auto& s : steps)
    {
        s.change();
        EXPECT_EQ (v->getModulatedSlots(), s.bits) << s.step;

        // Checks the mask against the amounts themselves: a bit is set exactly when its amount is
        // non-zero, negative ones included.
        for (int slot = 0; slot < ParameterValueObject::maxModSlots; ++slot)
            EXPECT_EQ ((v->getModulatedSlots() >> slot) & 1u, v->readModScalar (slot) != 0.0f ? 1u : 0u) << s.step << ", slot " << slot;
    }
}

TEST (ParameterValueObject, QuantisationModesSwitchUnitsRangesAndDefaults)
{
    ParameterValueObject::Ptr v (new ParameterValueObject());
    v->setCurrentUnits ("Hz");

    // 6 selects whole numbers rather than a beat grid, so the beat setting reads 0 and nothing
    // counts as quantising.
    v->setBeatQuant (6);
    EXPECT_TRUE (v->isIntegerOnly());
    EXPECT_EQ (v->getBeatQuant(), 0);
    EXPECT_FALSE (v->isQuantizing());

    v->setBeatQuant (3);
    EXPECT_TRUE (v->isQuantizingBeat());
    EXPECT_EQ (v->getUnits(), "meas");
    // With false the default is given in range units and stored normalised: 1.984375 / 3.984375,
    // about 0.498.
    v->setDefaultValue (2.0f, false);                    // position in the beat range 1/64..4
    EXPECT_NEAR (v->getDefaultValue(), (2.0f - 0.015625f) / (4.0f - 0.015625f), 1e-6);

    // Beat and pitch quantisation exclude each other: setting pitch clears the beat setting and
    // brings its own units and range.
    v->setPitchQuant (4095);
    EXPECT_EQ (v->getBeatQuant(), 0);
    EXPECT_TRUE (v->isQuantizingPitch());
    EXPECT_EQ (v->getUnits(), "semis");
    EXPECT_EQ (v->getMaxRange().start, -24.0f);

    // 1 ends quantising, and the "Hz" set at the start returns, so the units must survive both
    // modes.
    v->setPitchQuant (1);
    EXPECT_FALSE (v->isQuantizing());
    EXPECT_EQ (v->getUnits(), "Hz");
}

TEST (ParameterValueObject, AFixedHostRangeRefusesEveryChangeButNarrowing)
{
    ParameterValueObject::Ptr v (new ParameterValueObject());
    // Range, skew and default have to be set before fixHostRange, which refuses them afterwards.
    v->setQProps (QuantizeNone, { 0.001f, 24.0f }, 0, true);
    v->setSkewFactorFromMidPoint (2.0);
    v->setDefaultValue (0.25f, true);
    const auto built = v->getMaxRange();
    v->fixHostRange();

    ParameterValueObject::Ptr other (new ParameterValueObject());
    other->setQProps (QuantizeNone, { 0.01f, 10.0f }, 0, true);

    // The values passed in differ from those built, so a change that slipped through would show.
    const std::pair<const char*, std::function<void()>> asks[] = {
        { "setMaxRange",               [&] { v->setMaxRange (0.1f, 12.0f); } },
        { "setSkewFactor",             [&] { v->setSkewFactor (1.0); } },
        { "setSkewFactorFromMidPoint", [&] { v->setSkewFactorFromMidPoint (6.0); } },
        { "setDefaultValue",           [&] { v->setDefaultValue (0.75f, true); } },
        { "setQProps",                 [&] { v->setQProps (QuantizeNone, { 0.0f, 1.0f }, 0, true); } },
        { "copyRanges",                [&] { v->copyRanges (*other); } },
        { "resetRanges",               [&] { v->resetRanges(); } },
    };

    for (const auto& [what, ask] : asks)
    {
        ask();
        EXPECT_EQ (v->getMaxRange().start, built.start) << what;
        EXPECT_EQ (v->getMaxRange().end, built.end) << what;
        EXPECT_EQ (v->getMaxRange().skew, built.skew) << what;
        EXPECT_EQ (v->getDefaultValue(), 0.25f) << what;
    }

    // The current range narrows, within the fixed one.
    v->setRange (0.1f, 30.0f);
    // The start of 0.1 lies inside the fixed range and is taken; the end of 30 is cut to 24.
    EXPECT_EQ (v->getCurrentRange().start, 0.1f);
    EXPECT_EQ (v->getCurrentRange().end, 24.0f);
}

TEST (ParameterValueObject, SetValueStampsAndNotifiesOnlyOnChange)
{
    ParameterValueObject::Ptr v (new ParameterValueObject());
    CountingListener l;
    v->add_PVO_Listener (&l);
    // Added twice on purpose: one change must still give one call.
    v->add_PVO_Listener (&l);

    v->setValue (0.5f, true);
    EXPECT_EQ (l.calls, 1);
    const auto stamp = v->getLastChangeMs();

    // Lets the clock move on, so a wrongly renewed stamp would differ from the first.
    juce::Thread::sleep (5);
    v->setValue (0.5f, true);
    EXPECT_EQ (l.calls, 1);
    EXPECT_EQ (v->getLastChangeMs(), stamp);

    v->setValue (0.7f, false);
    EXPECT_EQ (l.calls, 1);
    // The listener is destroyed before the value, which must not be left holding a pointer to it.
    v->remove_PVO_Listener (&l);
}

TEST (ParameterValueObject, OwnPassWritesCarryTheBlockStartAndStayUnstampedWhileTheValueStands)
{
    ParameterValueObject::Ptr v (new ParameterValueObject());
    CountingListener l;
    v->add_PVO_Listener (&l);

    // A block that began at a time the clock cannot give now: the stamp is the block's.
    const auto blockStart = juce::Time::getMillisecondCounter() - 60000u;
    ParameterValueObject::setBlockStartMs (blockStart);

    v->setValueInOwnPass (0.25f);
    EXPECT_EQ (v->getValue(), 0.25f);
    EXPECT_EQ (v->getLastChangeMs(), blockStart);

    // The next block: a value that stands keeps its stamp, one that moves takes the new start.
    ParameterValueObject::setBlockStartMs (blockStart + 7u);
    v->setValueInOwnPass (0.25f);
    EXPECT_EQ (v->getLastChangeMs(), blockStart);
    v->setValueInOwnPass (0.5f);
    EXPECT_EQ (v->getLastChangeMs(), blockStart + 7u);

    // Writes from outside a pass read the clock, and no own-pass write tells the listeners.
    v->setValue (0.75f, false);
    // A stamp taken from the block would give a difference of 7 here.
    EXPECT_GE (v->getLastChangeMs() - blockStart, 60000u);
    EXPECT_EQ (l.calls, 0);

    // Without a block, own-pass writes read the clock too.
    ParameterValueObject::setBlockStartMs (0);
    // The start is shared by all values, so setting it to 0 also keeps this block's time from
    // later tests.
    v->setValueInOwnPass (0.125f);
    EXPECT_GE (v->getLastChangeMs() - blockStart, 60000u);
    v->remove_PVO_Listener (&l);
}

TEST (ParameterValueObject, AutomationPointsBecomeARampedCurve)
{
    // The ramp lasts half a millisecond in whole frames: 48000 gives 24, and 44100 gives 22.05,
    // cut to 22.
    for (auto [rate, steps] : { std::pair { 48000, 24 }, std::pair { 44100, 22 } })
    {
        ParameterValueObject::Ptr v (new ParameterValueObject());
        v->addRealTimePoint (1.0f, 10.0f);
        v->addRealTimePoint (0.2f, 10.0f);             // same time: the first stays
        EXPECT_EQ (v->getNumAutomationPoints(), 1);
        // The value takes the point at once, while the curve still starts from the 0 before it.
        EXPECT_EQ (v->getValue(), 1.0f);

        const auto* curve = v->buildAutomationCurve (64, rate);
        EXPECT_EQ (curve[9], 0.0f);
        EXPECT_GT (curve[10], 0.0f);
        EXPECT_LT (curve[10 + steps - 2], 1.0f);
        // The ramp's first step falls on the point's own frame, so 24 steps from frame 10 end on
        // frame 33, and 22 end on frame 31.
        EXPECT_EQ (curve[10 + steps - 1], 1.0f) << rate;
        EXPECT_EQ (curve[63], 1.0f);
        // Building the curve uses up the points, so the next block starts with none.
        EXPECT_EQ (v->getNumAutomationPoints(), 0);
    }
}

TEST (ParameterValueObject, IconsStrokeWhiteUntilAColourIsSetAndKeepTheirPaths)
{
    const auto red = juce::Colour (0xffff2000);
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 4.0f, 4.0f);

    struct Case
    {
        // full keeps the off icon at the whole colour; otherwise its alpha is multiplied by 0.33.
        // The on icon gets the whole colour either way.
        bool coloured, full;
        juce::Colour off, on;
    };

    for (const auto& c : { Case { false, false, juce::Colours::white, juce::Colours::white },
                           Case { true, true, red, red },
                           Case { true, false, red.withMultipliedAlpha (0.33f), red } })
    {
        SCOPED_TRACE ((c.coloured ? "coloured" : "plain") + juce::String (c.full ? ", full" : ""));
        ParameterValueObject::Ptr v (new ParameterValueObject());

        // Without a path given the icons draw nothing.
        EXPECT_TRUE (v->getIcon()->getPath().isEmpty());
        EXPECT_TRUE (v->getOnIcon()->getPath().isEmpty());

        // Sets the on icon's path alone, so the off icon must stay empty below.
        v->setOnIconPath (square);
        if (c.coloured)
            v->setColor (red, c.full);

        const auto off = v->getIcon(), on = v->getOnIcon();
        EXPECT_TRUE (off->getPath().isEmpty());
        EXPECT_EQ (on->getPath().getBounds(), square.getBounds());
        EXPECT_EQ (off->getStrokeFill().colour, c.off);
        EXPECT_EQ (on->getStrokeFill().colour, c.on);
        EXPECT_TRUE (on->getFill().isInvisible());
    }
}

} // namespace parameterValueObjectTest
