#include "StrictTreeReader.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    /** Walks the binary value-tree format (as ValueTree::writeToStream and var::writeToStream
        write it) over a block, checking every length against what is left. */
    class TreeDataWalker
    {
    public:
        TreeDataWalker (const void* data, size_t size) noexcept
            : next (static_cast<const juce::uint8*> (data)), left (size) {}

        bool walkTree (int depth) noexcept
        {
            if (depth > maxDepth || ! skipString (false))
                return false;

            int numProps = 0;
            if (! readCount (numProps))
                return false;

            for (int i = 0; i < numProps; ++i)
                if (! skipString (false) || ! walkVar (depth))
                    return false;

            int numChildren = 0;
            if (! readCount (numChildren))
                return false;

            for (int i = 0; i < numChildren; ++i)
                if (! walkTree (depth + 1))
                    return false;

            return true;
        }

        bool isAtEnd() const noexcept    { return left == 0; }

    private:
        // Trees as the program stores them nest a handful of levels; arrays in properties too.
        static constexpr int maxDepth = 64;

        // Marker bytes of var::writeToStream.
        enum Marker { markerInt = 1, markerBoolTrue = 2, markerBoolFalse = 3, markerDouble = 4,
                      markerString = 5, markerInt64 = 6, markerArray = 7, markerBinary = 8 };

        bool readByte (juce::uint8& b) noexcept
        {
            if (left == 0)
                return false;

            b = *next++;
            --left;
            return true;
        }

        bool skip (size_t n) noexcept
        {
            if (n > left)
                return false;

            next += n;
            left -= n;
            return true;
        }

        bool readCompressedInt (int& value) noexcept
        {
            juce::uint8 sizeByte = 0;
            if (! readByte (sizeByte))
                return false;

            const auto numBytes = (size_t) (sizeByte & 0x7f);
            if (numBytes > 4 || numBytes > left)
                return false;

            juce::uint32 magnitude = 0;
            for (size_t i = 0; i < numBytes; ++i)
                magnitude |= (juce::uint32) next[i] << (8 * i);

            // Every such number is a count or a size, which the writer takes from an int: a
            // magnitude beyond one is no tree's, and negating it would overflow.
            if (magnitude > (juce::uint32) std::numeric_limits<int>::max())
                return false;

            skip (numBytes);
            value = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
            return true;
        }

        /** A count of items that each take at least one byte: it cannot exceed what is left. */
        bool readCount (int& count) noexcept
        {
            return readCompressedInt (count) && count >= 0 && (size_t) count <= left;
        }

        bool skipString (bool mayBeEmpty) noexcept
        {
            const auto* end = static_cast<const juce::uint8*> (std::memchr (next, 0, left));
            if (end == nullptr || (end == next && ! mayBeEmpty))
                return false;

            return skip ((size_t) (end - next) + 1);
        }

        /** A double as var writes it, which must be finite: JUCE shows a double as text by way
            of an int, undefined for NaN, and no value the program stores is NaN or infinite. */
        bool skipFiniteDouble() noexcept
        {
            if (left < 8)
                return false;

            const auto bits = juce::ByteOrder::littleEndianInt64 (next);
            double value = 0.0;
            std::memcpy (&value, &bits, sizeof (value));
            return std::isfinite (value) && skip (8);
        }

        bool walkVar (int depth) noexcept
        {
            int numBytes = 0;
            if (! readCompressedInt (numBytes) || numBytes < 0 || (size_t) numBytes > left)
                return false;

            if (numBytes == 0)
                return true;

            juce::uint8 marker = 0;
            readByte (marker);
            const auto payload = (size_t) numBytes - 1;

            switch (marker)
            {
                case markerInt:        return payload == 4 && skip (4);
                case markerInt64:      return payload == 8 && skip (8);
                case markerDouble:     return payload == 8 && skipFiniteDouble();
                case markerBoolTrue:
                case markerBoolFalse:  return payload == 0;

                case markerArray:
                {
                    if (depth >= maxDepth)
                        return false;

                    const auto before = left;
                    int count = 0;
                    if (! readCount (count))
                        return false;

                    for (int i = 0; i < count; ++i)
                        if (! walkVar (depth + 1))
                            return false;

                    return before - left == payload;
                }

                case markerString:
                case markerBinary:
                default:               return skip (payload);
            }
        }

        const juce::uint8* next;
        size_t left;
    };
}

bool isWellFormedValueTreeData (const void* data, size_t size) noexcept
{
    if (data == nullptr || size == 0)
        return false;

    TreeDataWalker walker (data, size);
    return walker.walkTree (0) && walker.isAtEnd();
}

juce::ValueTree readWholeValueTree (const void* data, size_t size)
{
    if (! isWellFormedValueTreeData (data, size))
        return {};

    juce::MemoryInputStream in (data, size, false);
    auto tree = juce::ValueTree::readFromStream (in);

    if (! tree.isValid() || in.getPosition() != (juce::int64) size || tree.getType().toString().isEmpty())
        return {};

    // The format is canonical: a whole tree writes back to exactly the bytes it was read from,
    // so anything the reader had to make up or leave out shows here.
    juce::MemoryOutputStream again;
    tree.writeToStream (again);
    if (again.getDataSize() != size || std::memcmp (again.getData(), data, size) != 0)
        return {};

    return tree;
}
