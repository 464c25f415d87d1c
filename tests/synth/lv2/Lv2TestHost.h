#pragma once

// A small LV2 host on lilv that meets a plug-in as Ardour and jalv do: it instantiates the
// plug-in from its bundle with the features they give, runs it block by block with the buffers
// its description asks for (the atom ports exactly as large as rsz:minimumSize), sends its
// patch:Get and patch:Set messages on the control port as Ardour writes them, reads the
// patch:Set messages from the notify port as Ardour reads them, and saves and restores states
// and presets through lilv, as both do.

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Lv2TestHost
{
public:
    /** The plug-in `pluginUri` of the bundle in `bundleDirectory`; `blockSize` frames a run. */
    Lv2TestHost (const std::string& bundleDirectory, const std::string& pluginUri, int blockSize = 512);
    ~Lv2TestHost();

    /** A parameter as the plug-in's description lists it (patch:writable). */
    struct Parameter
    {
        std::string uri, label;
        LV2_URID urid;
        float minimum, maximum, defaultValue;
    };

    bool foundPlugin() const noexcept                       { return plugin != nullptr; }
    const std::vector<Parameter>& getParameters() const     { return parameters; }
    const Parameter* parameterLabelled (const std::string& label) const;

    /** The URI of the plug-in's preset with this label, or "". */
    std::string presetLabelled (const std::string& label) const;

    /** What one run's notify port held, read as Ardour reads it: of each patch:Set whose
        property is a URID and whose value an atom:Float, the value by property (the last one
        wins); every other patch:Set counts as unreadable. */
    struct Reports
    {
        std::map<LV2_URID, float> values;
        int unreadable = 0;
        float peak = 0.0f;   // of the audio the run wrote
    };

    using MidiMessage = std::array<uint8_t, 3>;

    using States = std::unique_ptr<LilvState, void (*) (LilvState*)>;

    class Instance
    {
    public:
        explicit Instance (Lv2TestHost&);
        ~Instance();

        bool valid() const noexcept    { return instance != nullptr; }

        /** Runs one block. With `askForValues` the control port holds a patch:Get with no
            subject, and `sets` become patch:Set messages (property URID, atom:Float value),
            both at the block's last frame as Ardour writes them; `midi` comes first, at the
            block's first frame. */
        Reports run (bool askForValues = false, const std::map<LV2_URID, float>& sets = {}, const std::vector<MidiMessage>& midi = {});

        /** Runs blocks until one's notify port holds nothing (at most `maxBlocks`); whether one did. */
        bool runUntilQuiet (int maxBlocks = 20000);

        /** Runs blocks at the pace of a host playing in real time, block n with the MIDI
            midiFor (n) gives, until done (n, what the run wrote) or `timeoutMs` have passed;
            whether done. */
        bool runInRealTimeUntil (const std::function<bool (int, const Reports&)>& done, int timeoutMs = 30000,
                                 const std::function<std::vector<MidiMessage> (int)>& midiFor = {});

        /** The state as lilv takes it from the instance (what Ardour saves with a session). */
        States saveState();
        void restoreState (const LilvState&);

        /** Applies the preset with this URI as Ardour loads one. */
        bool loadPreset (const std::string& presetUri);

    private:
        static const void* portValue (const char* symbol, void* instance, uint32_t* size, uint32_t* type);
        static void setPortValue (const char* symbol, void* instance, const void* value, uint32_t size, uint32_t type);
        float* controlNamed (const char* symbol);

        Lv2TestHost& host;
        LilvInstance* instance = nullptr;
        std::vector<std::vector<float>> audio;
        std::vector<float> controls;
        std::vector<uint64_t> controlIn, notifyOut;   // the atom ports' buffers (8-byte aligned)

        Instance (const Instance&) = delete;
        Instance& operator= (const Instance&) = delete;
    };

    /** The host's URID map, which the plug-in is given. Any thread. */
    LV2_URID map (const char* uri);

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle, const char*);
    static const char* unmapUri (LV2_URID_Unmap_Handle, LV2_URID);
    LilvNode* uri (const char*) const;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;

    std::mutex uridLock;
    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uris;

    LV2_URID_Map mapFeatureData { this, mapUri };
    LV2_URID_Unmap unmapFeatureData { this, unmapUri };
    int32_t blockLength, sequenceSize = 0;   // (the options the plug-in reads)
    float rate = 48000.0f;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;

    std::vector<Parameter> parameters;
    uint32_t controlPort = UINT32_MAX, notifyPort = UINT32_MAX;
    size_t controlSize = 0, notifySize = 0;

    Lv2TestHost (const Lv2TestHost&) = delete;
    Lv2TestHost& operator= (const Lv2TestHost&) = delete;
};
