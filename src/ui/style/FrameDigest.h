#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>

/** A running digest of what a view would draw in its next frame: the view adds the values its
    picture depends on, and changed() tells whether they differ from those of the last frame.
    Views of live data ask it on each display refresh and repaint only when it says so.

    Values are compared exactly; a view that wants to ignore changes too small to see adds
    them in the units it draws in (pixels, levels rounded to what shows). Message thread only. */
class FrameDigest
{
public:
    FrameDigest& add (std::uint64_t v) noexcept
    {
        // FNV-1a over the value's bytes.
        for (int i = 0; i < 8; ++i)
        {
            current ^= (v >> (8 * i)) & 0xffu;
            current *= 0x100000001b3ull;
        }
        return *this;
    }

    FrameDigest& add (int v) noexcept                 { return add ((std::uint64_t) (std::int64_t) v); }
    FrameDigest& add (bool v) noexcept                { return add ((std::uint64_t) (v ? 1 : 0)); }
    FrameDigest& add (juce::Colour c) noexcept        { return add ((std::uint64_t) c.getARGB()); }

    FrameDigest& add (float v) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &v, sizeof (bits));
        return add ((std::uint64_t) bits);
    }

    FrameDigest& add (const juce::String& text) noexcept  { return add ((std::uint64_t) text.hashCode64()); }

    FrameDigest& add (const float* values, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            add (values[i]);
        return *this;
    }

    /** The digest of the values added since the last call to changed(), for use as a key. */
    std::uint64_t value() const noexcept { return current; }

    /** Whether the values added since the last call differ from those added before it; starts
        the next digest. The first call always says they do. */
    bool changed() noexcept
    {
        const auto differs = ! hasLast || current != last;
        last = current;
        hasLast = true;
        current = seed;
        return differs;
    }

private:
    static constexpr std::uint64_t seed = 0xcbf29ce484222325ull;
    std::uint64_t current = seed, last = seed;
    bool hasLast = false;
};
