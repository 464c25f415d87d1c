// The spectrogram of a measure of frames: a tone draws a bright row at its frequency in the
// columns of the frames that hold it, and nothing yet where the measure has not been filled.

#include "dsp/views/Spectrogram.h"
#include "framework/globals.h"

#include "FFTTestSupport.h"
#include "support/MessagePump.h"
#include "ui/style/WidgetTestSupport.h"

namespace spectrogramTest
{
namespace
{
    constexpr double rate = 44100.0;

    struct MeasureOfFrames : ::testing::Test
    {
        MeasureOfFrames()
        {
            lumenara::test::defaultStyle();
            engine.setPlayHead (&transport.head);
            engine.prepareToPlay (rate, 512);
            engine.setResolution (4000);
            engine.setCaptureEnabled (true);
            history = std::make_unique<FFT_History> (&engine);
            view = std::make_unique<Spectrogram> (history.get());
            view->setSize (256, 200);
        }

        ~MeasureOfFrames() override
        {
            view.reset();
            history.reset();
        }

        /** Half a bar (120 bpm, 4/4) of a 1 kHz tone, then the history fills its frames. */
        void fillHalfTheMeasure()
        {
            juce::MidiBuffer midi;
            for (int start = 0; start < 60000; start += 512)
            {
                juce::AudioBuffer<float> block (2, 512);
                for (int i = 0; i < 512; ++i)
                    for (int c = 0; c < 2; ++c)
                        block.setSample (c, i, (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (start + i) / rate));

                transport.head.info.setTimeInSamples ((juce::int64) start);
                engine.processBlock_internal (block, midi);
            }

            transport.head.info.setPpqPosition (2.0);
            transport.apply();
            history->startThread();
            ASSERT_TRUE (lumenara::test::pumpUntil ([this] { return history->getCurrentFrame() == 64; }, 10000));
        }

        /** The middle of the rows at full brightness in column x; -1 when none is. */
        static float brightRow (const juce::Image& image, int x)
        {
            int first = -1, last = -1;
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.9f)
                {
                    first = first < 0 ? y : first;
                    last = y;
                }
            return first < 0 ? -1.0f : (float) (first + last) / 2.0f;
        }

        ffttest::SharedTransport transport;
        FFTProcessor engine;
        std::unique_ptr<FFT_History> history;
        std::unique_ptr<Spectrogram> view;
    };
}

TEST_F (MeasureOfFrames, ATonesRowLiesOnItsFrequencyInTheFilledColumns)
{
    fillHalfTheMeasure();

    const auto toneRow = (1.0f - SpectrumRange::convertSpectrumNormalized_Mel (20.0f, 20000.0f, 1000.0f)) * 200.0f;

    // The bin and the mel modes place the tone alike; a new mode redraws the filled columns.
    for (const auto mode : { Spectrogram::fftMagnitude, Spectrogram::melSpectrum })
    {
        SCOPED_TRACE (mode);
        view->getModeSelector().setSelectedId (mode, juce::sendNotificationSync);
        const auto image = lumenara::test::snapshot (*view);
        EXPECT_EQ (view->getLastPaintedFrame(), 64);

        for (const auto x : { 110, 120 })
            EXPECT_NEAR (brightRow (image, x), toneRow, 4.0f) << x;

        // The second half of the bar holds no frames yet.
        EXPECT_EQ (brightRow (image, 200), -1.0f);
    }

    // The gold line marks the frame being filled, half way across.
    const auto image = lumenara::test::snapshot (*view);
    const auto line = image.getPixelAt (128, 10);
    EXPECT_GT (line.getRed(), line.getBlue() + 40) << line.toString();
}

} // namespace spectrogramTest
