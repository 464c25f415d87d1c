// Service replies of a hostile or a large size through the reader that turns them into value
// trees: a 1 MB reply "[0,0,...]" (half a million values, refused; target under 1 s), a reply
// whose arrays hold as many values as a reply may (read), 1 MB of empty objects in one array
// (a third of a million children, read), a 1 MB reply of one object with as many distinct
// names as fit (refused; target under 1 s) and one object with as many members as an object
// may hold (read; target under 1 s).

#include "online/JsonToJuceReader.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace jsonReplyBench
{
namespace
{
    constexpr int megabyte = 1024 * 1024;

    /** Repeats the element, comma-separated, inside brackets, to about the size given. */
    juce::String arrayOf (const char* element, int bytes)
    {
        const auto one = juce::String (element) + ",";
        return "[" + juce::String::repeatedString (one, bytes / one.length() - 1) + element + "]";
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

static void BM_AsManyArrayValuesAsAReplyMayHold (benchmark::State& state)
{
    const auto values = juce::String::repeatedString ("0,", JsonTextCheck::maxArrayValues - 1) + "0";
    read (state, "{\"names\": [" + values + "]}", true);
}
BENCHMARK (BM_AsManyArrayValuesAsAReplyMayHold)->Unit (benchmark::kMillisecond);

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

} // namespace jsonReplyBench
