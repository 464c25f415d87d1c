// Pictures from outside, per picture:
// - a 1024 x 768 PNG and JPEG read by ImageReader, beside JUCE's own loaders on the same bytes
//   (target: no slower than those);
// - the hardest pictures the reader takes, at its size limit (8192 x 4096): a PNG with alpha,
//   and a progressive JPEG made by libjpeg, likewise beside JUCE's own loaders;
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
    constexpr int largestWidth = ImageReader::maxSide;
    constexpr int largestHeight = (int) (ImageReader::maxPixels / ImageReader::maxSide);

    /** The pictures by the benchmarks' argument: 0 and 1 a 1024 x 768 PNG and JPEG, 2 and 3
        the largest taken, a PNG with alpha and a progressive JPEG. Made once, when first asked. */
    const juce::MemoryBlock& picture (int64_t which)
    {
        if (which < 2)
        {
            static const auto photo = hostile::testPicture (juce::Image::RGB, 1024, 768);
            static const auto pngBytes = hostile::png (photo), jpegBytes = hostile::jpeg (photo);
            return which == 0 ? pngBytes : jpegBytes;
        }

        if (which == 2)
        {
            static const auto pngBytes = hostile::png (hostile::testPicture (juce::Image::ARGB, largestWidth, largestHeight));
            return pngBytes;
        }

        static const auto jpegBytes = hostile::progressiveJpeg (hostile::testPicture (juce::Image::RGB, largestWidth, largestHeight));
        return jpegBytes;
    }

    void label (benchmark::State& state)
    {
        const char* const names[] { "PNG", "JPEG", "PNG with alpha, 8192 x 4096", "progressive JPEG, 8192 x 4096" };
        state.SetLabel (names[state.range (0)]);
        state.counters["file MB"] = (double) picture (state.range (0)).getSize() / (1024.0 * 1024.0);
    }

    void readerDecodes (benchmark::State& state)
    {
        const auto& bytes = picture (state.range (0));
        for (auto _ : state)
        {
            juce::Image decoded;
            const auto result = ImageReader::decode (bytes.getData(), bytes.getSize(), decoded);
            if (result.failed())
            {
                state.SkipWithError (result.getErrorMessage().toRawUTF8());
                break;
            }
            benchmark::DoNotOptimize (decoded);
        }
        label (state);
    }

    void juceLoads (benchmark::State& state)
    {
        const auto& bytes = picture (state.range (0));
        for (auto _ : state)
        {
            const auto decoded = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
            if (! decoded.isValid())
            {
                state.SkipWithError ("JUCE loads nothing");
                break;
            }
            benchmark::DoNotOptimize (decoded);
        }
        label (state);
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

BENCHMARK (readerDecodes)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
BENCHMARK (juceLoads)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
BENCHMARK (farLongerThanWideInAView)->Unit (benchmark::kMicrosecond);

} // namespace pictureBench
