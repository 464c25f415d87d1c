#include "framework/ParameterValueObject.h"

#include <gtest/gtest.h>

namespace parameterValueObjectTest
{
namespace
{
    struct CountingListener : ParameterValueObject::Listener
    {
        int calls = 0;
        void PVO_Changed (ParameterValueObject&) override { ++calls; }
    };
}

TEST (ParameterValueObject, ModulationBuffersAreBoundedAndAmountsGrowOnRead)
{
    ParameterValueObject::Ptr v (new ParameterValueObject());
    v->getModBuffer()[2047] = 5.0f;
    v->addToModTotal (0.3f);
    v->clearModBuffer (4096);
    EXPECT_EQ (v->getModTotal(), 0.0f);
    EXPECT_EQ (v->getModBuffer()[2047], 0.0f);

    v->getModBuffer()[10] = 0.5f;
    v->addToModTotal (0.25f);
    v->commitVisualModulation (64);
    EXPECT_EQ (v->getVisualModValue(), 0.25f);
    EXPECT_EQ (v->getVisualModBuffer()[10], 0.5f);

    EXPECT_EQ (v->getModScalar (7), 0.0f);
    EXPECT_EQ (v->getNumModScalars(), 8);
    EXPECT_EQ (v->getModScalar (-1), 0.0f);

    v->setModScalar (0, 0.1f);
    v->setModScalar (1, 0.2f);
    v->setModScalar (2, 0.3f);
    v->removeModScalar (1);
    EXPECT_FLOAT_EQ (v->getModScalar (1), 0.3f);
}

TEST (ParameterValueObject, QuantisationModesSwitchUnitsRangesAndDefaults)
{
    ParameterValueObject::Ptr v (new ParameterValueObject());
    v->setCurrentUnits ("Hz");

    v->setBeatQuant (6);
    EXPECT_TRUE (v->isIntegerOnly());
    EXPECT_EQ (v->getBeatQuant(), 0);
    EXPECT_FALSE (v->isQuantizing());

    v->setBeatQuant (3);
    EXPECT_TRUE (v->isQuantizingBeat());
    EXPECT_EQ (v->getUnits(), "meas");
    v->setDefaultValue (2.0f, false);                    // position in the beat range 1/64..4
    EXPECT_NEAR (v->getDefaultValue(), (2.0f - 0.015625f) / (4.0f - 0.015625f), 1e-6);

    v->setPitchQuant (4095);
    EXPECT_EQ (v->getBeatQuant(), 0);
    EXPECT_TRUE (v->isQuantizingPitch());
    EXPECT_EQ (v->getUnits(), "semis");
    EXPECT_EQ (v->getMaxRange().start, -24.0f);

    v->setPitchQuant (1);
    EXPECT_FALSE (v->isQuantizing());
    EXPECT_EQ (v->getUnits(), "Hz");
}

TEST (ParameterValueObject, SetValueStampsAndNotifiesOnlyOnChange)
{
    ParameterValueObject::Ptr v (new ParameterValueObject());
    CountingListener l;
    v->add_PVO_Listener (&l);
    v->add_PVO_Listener (&l);

    v->setValue (0.5f, true);
    EXPECT_EQ (l.calls, 1);
    const auto stamp = v->getLastChangeMs();

    juce::Thread::sleep (5);
    v->setValue (0.5f, true);
    EXPECT_EQ (l.calls, 1);
    EXPECT_EQ (v->getLastChangeMs(), stamp);

    v->setValue (0.7f, false);
    EXPECT_EQ (l.calls, 1);
    v->remove_PVO_Listener (&l);
}

TEST (ParameterValueObject, AutomationPointsBecomeARampedCurve)
{
    for (auto [rate, steps] : { std::pair { 48000, 24 }, std::pair { 44100, 22 } })
    {
        ParameterValueObject::Ptr v (new ParameterValueObject());
        v->addRealTimePoint (1.0f, 10.0f);
        v->addRealTimePoint (0.2f, 10.0f);             // same time: the first stays
        EXPECT_EQ (v->getNumAutomationPoints(), 1);
        EXPECT_EQ (v->getValue(), 1.0f);

        const auto* curve = v->buildAutomationCurve (64, rate);
        EXPECT_EQ (curve[9], 0.0f);
        EXPECT_GT (curve[10], 0.0f);
        EXPECT_LT (curve[10 + steps - 2], 1.0f);
        EXPECT_EQ (curve[10 + steps - 1], 1.0f) << rate;
        EXPECT_EQ (curve[63], 1.0f);
        EXPECT_EQ (v->getNumAutomationPoints(), 0);
    }
}

} // namespace parameterValueObjectTest
