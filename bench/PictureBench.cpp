// Pictures from outside, per picture:
// - a 1024 x 768 PNG and JPEG read by ImageReader, beside JUCE's own loaders on the same bytes
//   (target: no slower than those);
// - the largest picture far longer than wide that is taken, 1 x 8192, laid out in a 200 x 120
//   picture view (target: under 1 ms, its scaled copy no larger than the view).

#include "framework/ImageReader.h"
#include "online/views/ImageBox.h"

#include "support/HostilePictures.h"

#include <benchmark/benchmark.h>

namespace pictureBench
{
namespace hostile = lumenara::test::hostile;

namespace
{
    const juce::MemoryBlock& photo (bool png)
    {
        static const auto picture = hostile::testPicture (juce::Image::RGB, 1024, 768);
        static const auto pngBytes = hostile::png (picture), jpegBytes = hostile::jpeg (picture);
        return png ? pngBytes : jpegBytes;
    }

    void readerDecodes (benchmark::State& state)
    {
        const auto& bytes = photo (state.range (0) == 0);
        for (auto _ : state)
        {
            juce::Image picture;
            benchmark::DoNotOptimize (ImageReader::decode (bytes.getData(), bytes.getSize(), picture));
        }
        state.SetLabel (state.range (0) == 0 ? "PNG" : "JPEG");
    }

    void juceLoads (benchmark::State& state)
    {
        const auto& bytes = photo (state.range (0) == 0);
        for (auto _ : state)
            benchmark::DoNotOptimize (juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize()));
        state.SetLabel (state.range (0) == 0 ? "PNG" : "JPEG");
    }

    void farLongerThanWideInAView (benchmark::State& state)
    {
        juce::Image tall (juce::Image::RGB, 1, ImageReader::maxSide, false);
        tall.clear (tall.getBounds(), juce::Colours::blue);
        const auto file = juce::File::createTempFile (".png");
        const auto bytes = hostile::png (tall);
        file.replaceWithData (bytes.getData(), bytes.getSize());

        ImageBox view;
        view.setImageFile (file);
        int side = 0;
        for (auto _ : state)
        {
            // A size that differs each time, so that the view lays out anew.
            view.setSize (200 + (++side & 1), 120);
        }

        const auto& shown = view.getDisplayImage();
        state.counters["scaled copy kB"] = (double) shown.getWidth() * shown.getHeight() * 3 / 1024.0;
        file.deleteFile();
    }
}

BENCHMARK (readerDecodes)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (juceLoads)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (farLongerThanWideInAView)->Unit (benchmark::kMicrosecond);

} // namespace pictureBench
