#pragma once

/** The type number of every internal processor: the key of the internal effect factory and the
    unique id of the processor's entry in the known plug-in list. The numbers are stored in
    users' plug-in lists and scenes and must never change. */
enum INTERNAL_PLUGIN_TYPE
{
    ENVELOPE_FOLLOWER_TYPE = 1,
    AUTO_FILTER_TYPE = 2,
    MULTIBAND_COMPRESSOR_TYPE = 3,
    DELAY_TYPE = 4,
    MULTIBAND_EQ_TYPE = 5,
    OMBREL_EQ_TYPE = 6,
    FLANGER_TYPE = 8,
    REVERB_TYPE = 10,
    GLITCH_MACHINE_TYPE = 11,
    FFT_PROCESSOR_TYPE = 12,
    CHORUS_TYPE = 15,
    LIMITER_TYPE = 16,
    BITCRUSHER_TYPE = 17,
    OVERDRIVE_TYPE = 18,
    MORAVELLE_TYPE = 19,
    AUDIO_VISUAL_TYPE = 21,
    VOCODER_TYPE = 31,
    CHANCE_GATE_TYPE = 32,
    RING_MOD_TYPE = 35,
    CONVOLUTION_TYPE = 36,
    TREMOLO_TYPE = 37,
    VIBRATO_TYPE = 38,
    WISPCATCH_TYPE = 39,
    COMPRESSOR_TYPE = 40,
    ZESTORA_TYPE = 41,
    GRAPHIC_EQ_TYPE = 42,
    GAIN_TYPE = 43,
    STUTTER_TYPE = 52,
    GRAIN_TYPE = 53,          // the grain effect: the factory builds nothing for it
    STEREOIZER_TYPE = 54,

    FIRST_INTERNAL_TYPE = 1,
    LAST_INTERNAL_TYPE = 54
};
