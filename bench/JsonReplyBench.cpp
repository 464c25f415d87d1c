// Service replies of a hostile or a large size through the reader that turns them into value
// trees: a 1 MB reply "[0,0,...]" (half a million values, refused; target under 1 s), an array
// of as many values as an array may hold (read), 1 MB of arrays each that full (refused; target
// under 1 s), as many such arrays as a reply may hold (read; target under 1 s), 1 MB of empty
// objects in one array (a third of a million children, read), a 1 MB reply of one object with
// as many distinct names as fit (refused; target under 1 s), one object with as many members as
// an object may hold (read; target under 1 s), 1 MB of objects each that full (refused; target
// under 1 s), and two large replies of an ordinary shape: 3 400 search results of three tags
// each, and 120 clips of 100 waveform points each (read).

#include "online/JsonToJuceReader.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace jsonReplyBench
{
namespace
{
    constexpr int megabyte = 1024 * 1024;

    /** Repeats the element, comma-separated, inside brackets, n times. */
    juce::String arrayOfCount (const juce::String& element, int n)
    {
        return "[" + juce::String::repeatedString (element + ",", n - 1) + element + "]";
    }

    /** The same to about the size given. */
    juce::String arrayOf (const char* element, int bytes)
    {
        return arrayOfCount (element, bytes / (juce::String (element).length() + 1));
    }

    /** One object of members "k0": 0, "k1": 0, ..., as many as fit the size given, or n. */
    juce::String objectOf (int bytes, int n = std::numeric_limits<int>::max())
    {
        juce::MemoryOutputStream out;
        out << "{";

        for (int i = 0; i < n; ++i)
        {
            const auto member = (i > 0 ? ",\"k" : "\"k") + juce::String (i) + "\":0";
            if ((int) out.getDataSize() + member.length() + 1 > bytes)
                break;

            out << member;
        }

        out << "}";
        return out.toString();
    }

    void read (benchmark::State& state, const juce::String& reply, bool readable)
    {
        for (auto _ : state)
        {
            juce::ValueTree tree ("response");
            JsonToJuceReader reader;

            if (reader.ReadJsonSynchronous (reply, tree) != readable)
                state.SkipWithError (("the reply " + (readable ? juce::String ("was refused: ") : juce::String ("was read"))
                                      + reader.getError()).toRawUTF8());

            benchmark::DoNotOptimize (tree.getNumChildren());
        }

        state.SetBytesProcessed ((int64_t) state.iterations() * reply.getNumBytesAsUTF8());
    }
}

static void BM_MegabyteOfZerosInOneArray (benchmark::State& state)
{
    read (state, arrayOf ("0", megabyte), false);
}
BENCHMARK (BM_MegabyteOfZerosInOneArray)->Unit (benchmark::kMillisecond);

static void BM_AsManyValuesAsAnArrayMayHold (benchmark::State& state)
{
    const auto values = juce::String::repeatedString ("0,", JsonTextCheck::maxArrayValues - 1) + "0";
    read (state, "{\"names\": [" + values + "]}", true);
}
BENCHMARK (BM_AsManyValuesAsAnArrayMayHold)->Unit (benchmark::kMillisecond);

static void BM_MegabyteOfArraysAsFullAsAnArrayMayBe (benchmark::State& state)
{
    const auto full = arrayOfCount ("0", JsonTextCheck::maxArrayValues);
    read (state, arrayOfCount (full, megabyte / full.length()), false);
}
BENCHMARK (BM_MegabyteOfArraysAsFullAsAnArrayMayBe)->Unit (benchmark::kMillisecond);

static void BM_AsManyFullArraysAsAReplyMayHold (benchmark::State& state)
{
    const auto full = arrayOfCount ("0", JsonTextCheck::maxArrayValues);
    read (state, arrayOfCount (full, 4), true);
}
BENCHMARK (BM_AsManyFullArraysAsAReplyMayHold)->Unit (benchmark::kMillisecond);

static void BM_SearchReplyOf3400ResultsWithThreeTagsEach (benchmark::State& state)
{
    juce::StringArray results;
    for (int i = 0; i < 3400; ++i)
        results.add ("{\"name\": \"Result " + juce::String (i) + "\", \"tags\": [\"pad\", \"warm\", \"keys\"]}");

    read (state, "{\"results\": [" + results.joinIntoString (",") + "]}", true);
}
BENCHMARK (BM_SearchReplyOf3400ResultsWithThreeTagsEach)->Unit (benchmark::kMillisecond);

static void BM_120ClipsOf100WaveformPointsEach (benchmark::State& state)
{
    const auto clip = "{\"id\": 7, \"waveform\": " + arrayOfCount ("0.4871", 100) + "}";
    read (state, "{\"clips\": " + arrayOfCount (clip, 120) + "}", true);
}
BENCHMARK (BM_120ClipsOf100WaveformPointsEach)->Unit (benchmark::kMillisecond);

static void BM_MegabyteOfEmptyObjectsInOneArray (benchmark::State& state)
{
    read (state, arrayOf ("{}", megabyte), true);
}
BENCHMARK (BM_MegabyteOfEmptyObjectsInOneArray)->Unit (benchmark::kMillisecond);

static void BM_MegabyteOfOneObjectsMembers (benchmark::State& state)
{
    read (state, objectOf (megabyte), false);
}
BENCHMARK (BM_MegabyteOfOneObjectsMembers)->Unit (benchmark::kMillisecond);

static void BM_AsManyMembersAsAnObjectMayHold (benchmark::State& state)
{
    read (state, objectOf (megabyte, JsonTextCheck::maxObjectMembers), true);
}
BENCHMARK (BM_AsManyMembersAsAnObjectMayHold)->Unit (benchmark::kMillisecond);

static void BM_MegabyteOfObjectsAsFullAsAnObjectMayBe (benchmark::State& state)
{
    const auto full = objectOf (megabyte, JsonTextCheck::maxObjectMembers);
    read (state, arrayOfCount (full, megabyte / full.length()), false);
}
BENCHMARK (BM_MegabyteOfObjectsAsFullAsAnObjectMayBe)->Unit (benchmark::kMillisecond);

} // namespace jsonReplyBench
