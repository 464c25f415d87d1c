// Binary value trees from outside (host states, settings, downloaded banks): whole trees read
// back as written; damaged or hostile blocks are refused without reserving memory they name
// or recursing without end.

#include "framework/StrictTreeReader.h"

#include <gtest/gtest.h>

#include <limits>

namespace strictTreeReaderTest
{
namespace
{
    juce::ValueTree richTree()
    {
        juce::ValueTree root ("SFZPreset");
        root.setProperty ("product_version", "9.09", nullptr);
        root.setProperty ("count", 3, nullptr);
        root.setProperty ("big", (juce::int64) 1 << 40, nullptr);
        root.setProperty ("ratio", 0.5, nullptr);
        root.setProperty ("on", true, nullptr);
        root.setProperty ("off", false, nullptr);

        juce::Array<juce::var> inner { 1, "two" }, outer { 0.25, juce::var (inner) };
        root.setProperty ("list", outer, nullptr);

        juce::MemoryBlock bytes ("\x01\x02\x00\x03", 4);
        root.setProperty ("blob", bytes, nullptr);

        for (int i = 0; i < 3; ++i)
        {
            juce::ValueTree region ("region");
            region.setProperty ("offset", i * 1000, nullptr);
            region.setProperty ("end", i * 1000 + 999.5, nullptr);
            region.appendChild (juce::ValueTree ("curve").setProperty ("empty", "", nullptr), nullptr);
            root.appendChild (region, nullptr);
        }

        return root;
    }

    juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    /** Starts a tree of type "T" with no properties; the test writes what follows. */
    void writeTreeStart (juce::MemoryOutputStream& out)
    {
        out.writeString ("T");
        out.writeCompressedInt (0);
    }
}

TEST (StrictTreeReader, AWholeTreeReadsBackAsWritten)
{
    const auto tree = richTree();
    const auto bytes = bytesOf (tree);

    EXPECT_TRUE (isWellFormedValueTreeData (bytes.getData(), bytes.getSize()));
    const auto read = readWholeValueTree (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (read.isEquivalentTo (tree));
}

TEST (StrictTreeReader, CountsAndSizesBeyondTheBlockAreRefused)
{
    // A child count of two billion in a block of a few bytes.
    juce::MemoryOutputStream children;
    writeTreeStart (children);
    children.writeCompressedInt (0x7fffffff);

    // One property whose binary value claims two gigabytes.
    juce::MemoryOutputStream binary;
    binary.writeString ("T");
    binary.writeCompressedInt (1);
    binary.writeString ("blob");
    binary.writeCompressedInt (0x7ffffff0);
    binary.writeByte (8);
    binary.writeCompressedInt (0);

    // An array property claiming a billion elements.
    juce::MemoryOutputStream array;
    array.writeString ("T");
    array.writeCompressedInt (1);
    array.writeString ("list");
    array.writeCompressedInt (6);
    array.writeByte (7);
    array.writeCompressedInt (1000000000);
    array.writeCompressedInt (0);

    // Trees nested a hundred thousand deep, each holding the next.
    juce::MemoryOutputStream deep;
    for (int i = 0; i < 100000; ++i)
    {
        deep.writeString ("T");
        deep.writeCompressedInt (0);
        deep.writeCompressedInt (1);
    }

    juce::MemoryOutputStream negative;
    writeTreeStart (negative);
    negative.writeCompressedInt (-1);

    juce::MemoryOutputStream trailing;
    writeTreeStart (trailing);
    trailing.writeCompressedInt (0);
    trailing.writeByte (0);

    // Counts and sizes of 2^31, with and without the sign bit: no int holds the first negated.
    juce::MemoryOutputStream signedCount, unsignedCount, signedSize;
    signedCount.write ("T\0\x84\0\0\0\x80", 7);
    unsignedCount.write ("T\0\x04\0\0\0\x80", 7);
    signedSize.write ("T\0\x01x\0\x84\0\0\0\x80", 10);

    const std::pair<const char*, juce::MemoryOutputStream*> cases[] = {
        { "child count", &children }, { "binary size", &binary }, { "array count", &array },
        { "nesting", &deep }, { "negative count", &negative }, { "trailing byte", &trailing },
        { "count of -2^31", &signedCount }, { "count of 2^31", &unsignedCount }, { "size of -2^31", &signedSize }
    };

    for (auto [name, block] : cases)
    {
        EXPECT_FALSE (isWellFormedValueTreeData (block->getData(), block->getDataSize())) << name;
        EXPECT_FALSE (readWholeValueTree (block->getData(), block->getDataSize()).isValid()) << name;
    }
}

TEST (StrictTreeReader, DoublesThatAreNotFiniteAreRefused)
{
    // JUCE shows a double as text by way of an int, which is undefined for NaN.
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    const auto withValue = [] (const juce::var& value)
    {
        return bytesOf (juce::ValueTree ("T").setProperty ("x", value, nullptr));
    };

    const auto inArray = [] (double value)
    {
        juce::Array<juce::var> inner { 1.0, value }, outer;
        outer.add ("a", juce::var (inner));
        return juce::var (outer);
    };

    juce::ValueTree parent ("T");
    parent.appendChild (juce::ValueTree ("c").setProperty ("x", nan, nullptr), nullptr);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "NaN",                 withValue (nan) },
        { "signalling NaN",      withValue (std::numeric_limits<double>::signaling_NaN()) },
        { "NaN with the sign",   withValue (-nan) },
        { "infinity",            withValue (infinity) },
        { "minus infinity",      withValue (-infinity) },
        { "NaN in a nested list", withValue (inArray (nan)) },
        { "NaN in a child",      bytesOf (parent) },
    };

    for (const auto& [name, block] : cases)
    {
        EXPECT_FALSE (isWellFormedValueTreeData (block.getData(), block.getSize())) << name;
        EXPECT_FALSE (readWholeValueTree (block.getData(), block.getSize()).isValid()) << name;
    }

    // Every finite double still reads, the extremes too.
    for (const auto value : { 0.0, -0.0, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(), 1.0e-300 })
    {
        const auto block = withValue (inArray (value));
        const auto tree = readWholeValueTree (block.getData(), block.getSize());
        ASSERT_TRUE (tree.isValid()) << value;
        EXPECT_EQ (bytesOf (tree), block) << value;
    }
}

TEST (StrictTreeReader, DamagedCopiesNeverHalfLoad)
{
    const auto original = bytesOf (richTree());
    juce::Random random (20261213);

    for (int round = 0; round < 3000; ++round)
    {
        auto damaged = original;
        auto* data = static_cast<juce::uint8*> (damaged.getData());

        if (round % 3 == 0)
            damaged.setSize ((size_t) random.nextInt ((int) original.getSize()));
        else
            for (int flips = 1 + random.nextInt (4); --flips >= 0;)
                data[random.nextInt ((int) damaged.getSize())] = (juce::uint8) random.nextInt (256);

        // Either refused, or a whole tree that is exactly what the bytes say.
        const auto tree = readWholeValueTree (damaged.getData(), damaged.getSize());
        if (tree.isValid())
            EXPECT_EQ (bytesOf (tree), damaged) << round;
    }
}

} // namespace strictTreeReaderTest
