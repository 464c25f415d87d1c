// The per-frame pixel step of the views that fade and drift a picture of their own (the
// goniometer, the ring modulator's circle scope, the dynamics trails), on a 1000 x 600 picture,
// about the largest of those views at 2.5 times scale. The hardest case is a picture with no
// flat or empty stretch (every pixel differs from its neighbours), where every target pixel
// needs a full bilinear sample; a sparse trail (a stroke over a clear ground) is the common one.

#include "ui/style/ImagePixelLoops.h"

#include <benchmark/benchmark.h>

namespace imagePixelLoopsBench
{
namespace
{
    constexpr int width = 1000, height = 600;

    juce::Image noisePicture()
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Random random (4);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto alpha = (juce::uint8) random.nextInt (256);
                const auto channel = [&] { return (juce::uint8) random.nextInt (alpha + 1); };
                reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))->setARGB (alpha, channel(), channel(), channel());
            }

        return image;
    }

    juce::Image trailPicture()
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        juce::Random random (9);
        juce::Path trail;
        trail.startNewSubPath (0.0f, 0.8f * height);
        for (int i = 0; i < 60; ++i)
            trail.lineTo ((float) random.nextInt (width), (float) random.nextInt (height));
        g.setColour (juce::Colours::orange.withAlpha (0.8f));
        g.strokePath (trail, juce::PathStrokeType (2.0f));
        return image;
    }

    juce::AffineTransform turnAndZoom()
    {
        return juce::AffineTransform::rotation (0.05f, width / 2.0f, height / 2.0f).scaled (1.02f, 1.02f, width / 2.0f, height / 2.0f);
    }

    juce::AffineTransform drift()
    {
        return juce::AffineTransform::scale (0.995f, 0.995f, width / 2.0f, 0.9f * height);
    }
}

static void BM_FadeUnderTransformed (benchmark::State& state)
{
    const auto source = state.range (0) == 0 ? noisePicture() : trailPicture();
    const auto resampling = state.range (1) == 0 ? ImagePixelLoops::Resampling::smooth : ImagePixelLoops::Resampling::nearest;
    const auto transform = state.range (1) == 0 ? turnAndZoom() : drift();
    juce::Image target (juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        ImagePixelLoops::fadeUnderTransformed (target, source, transform, 0.8f, 0.7f, resampling);
        benchmark::DoNotOptimize (target.getPixelAt (width / 2, height / 2));
    }

    state.SetLabel ((juce::String (state.range (0) == 0 ? "no flat stretch" : "sparse trail")
                     + (state.range (1) == 0 ? ", smooth, turn and zoom" : ", nearest, drift")).toStdString());
}
BENCHMARK (BM_FadeUnderTransformed)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })->Unit (benchmark::kMicrosecond);

} // namespace imagePixelLoopsBench
