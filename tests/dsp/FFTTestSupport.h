#pragma once

#include "framework/MySharedData.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace ffttest
{
    /** A host play head whose position the test sets. */
    struct TestPlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }

        PositionInfo info;
    };

    /** Puts the shared transport and device setup where a test wants them (44.1 kHz, 120 bpm
        in 4/4, playing, at quarter note 0 unless changed) and back to that afterwards, since
        they are process-wide. */
    struct SharedTransport
    {
        SharedTransport()
        {
            shared->setDeviceSetup (44100.0, 512);
            head.info.setBpm (120.0);
            head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            head.info.setPpqPosition (0.0);
            head.info.setIsPlaying (true);
            apply();
        }

        ~SharedTransport()
        {
            head.info = {};
            head.info.setBpm (120.0);
            head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            head.info.setPpqPosition (0.0);
            head.info.setIsPlaying (true);
            apply();
            shared->setDeviceSetup (44100.0, 512);
        }

        void apply()   { shared->playHead.updateFromDAW (&head); }

        juce::SharedResourcePointer<MySharedData> shared;
        TestPlayHead head;
    };
}
