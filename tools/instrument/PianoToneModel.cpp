#include "PianoToneModel.h"

juce::AudioBuffer<float> PianoToneModel::render (int midiNote, float velocity, double sampleRate, double seconds, juce::uint32 seed)
{
    const auto n = (int) std::ceil (seconds * sampleRate);
    juce::AudioBuffer<float> out (2, n);
    out.clear();

    const auto f0 = frequencyOf (midiNote);
    const auto twoPi = juce::MathConstants<double>::twoPi;

    // Stiffer strings (higher notes) stretch their partials more; low notes ring longer.
    const auto inharmonicity = 0.00008 * std::pow (2.0, (midiNote - 48) / 24.0);
    const auto baseDecay = 2.0 + 12.0 * std::exp (-(midiNote - 21) / 25.0);         // seconds to -60 dB
    const auto brightness = 0.35 + 0.65 * velocity;
    const auto nyquistGuard = 0.45 * sampleRate;

    juce::Random random ((juce::int64) seed);

    for (int k = 1; k <= 40; ++k)
    {
        const auto fk = f0 * k * std::sqrt (1.0 + inharmonicity * k * k);
        if (fk >= nyquistGuard)
            break;

        const auto amplitude = std::pow ((double) k, -1.1) * std::pow (brightness, 0.6 * (k - 1));
        const auto decay = baseDecay / (1.0 + 0.35 * (k - 1));
        const auto rate = std::log (1000.0) / (decay * sampleRate);
        const auto phase = random.nextDouble() * twoPi;
        const auto pan = 0.5 + 0.15 * std::sin (k * 1.7);   // partials spread a little across the stereo field

        const auto step = twoPi * fk / sampleRate;
        for (int i = 0; i < n; ++i)
        {
            const auto s = amplitude * std::exp (-rate * i) * std::sin (phase + step * i);
            out.addSample (0, i, (float) (s * (1.0 - pan) * 2.0));
            out.addSample (1, i, (float) (s * pan * 2.0));
        }
    }

    // The hammer: a short, low-passed noise burst, stronger for harder strikes.
    const auto thumpLength = (int) (0.012 * sampleRate);
    float lp = 0.0f;
    for (int i = 0; i < juce::jmin (thumpLength, n); ++i)
    {
        lp += 0.2f * ((random.nextFloat() * 2.0f - 1.0f) - lp);
        const auto env = std::exp (-6.0f * (float) i / (float) thumpLength);
        for (int c = 0; c < 2; ++c)
            out.addSample (c, i, 0.15f * velocity * env * lp);
    }

    // A 2 ms attack and a 40 ms fade at the end, so no sample starts or stops with a click.
    const auto attack = (int) (0.002 * sampleRate);
    const auto fade = (int) (0.04 * sampleRate);
    for (int c = 0; c < 2; ++c)
    {
        out.applyGainRamp (c, 0, attack, 0.0f, 1.0f);
        out.applyGainRamp (c, n - fade, fade, 1.0f, 0.0f);
    }

    const auto peak = out.getMagnitude (0, n);
    if (peak > 0.0f)
        out.applyGain ((0.2f + 0.45f * velocity) / peak);

    return out;
}
