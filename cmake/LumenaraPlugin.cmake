# The product's plug-in formats. AAX and Audio Unit need SDKs and platforms this build
# does not target; VST3, LV2 and the Standalone application are built from the same code.

set(LUMENARA_LV2_URI "https://harrowmint.software/plugins/lumenara-synth")

juce_add_plugin(LumenaraSynthPlugin
    PRODUCT_NAME "Lumenara Synth"
    COMPANY_NAME "Harrowmint Software"
    COMPANY_WEBSITE "https://harrowmint.software"
    COMPANY_EMAIL "mailto:support@harrowmint.software"
    BUNDLE_ID "software.harrowmint.lumenarasynth"
    PLUGIN_MANUFACTURER_CODE Hrwm
    PLUGIN_CODE Lmsy
    FORMATS VST3 LV2 Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Instrument Sampler
    LV2URI "${LUMENARA_LV2_URI}")

target_compile_definitions(LumenaraSynthPlugin PUBLIC
    JucePlugin_LV2URI="${LUMENARA_LV2_URI}"
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0)

target_link_libraries(LumenaraSynthPlugin PRIVATE lumenara)
target_compile_options(LumenaraSynthPlugin PRIVATE -Wno-deprecated-declarations)

# The Standalone application: its own main window, which holds the editor's size limits, and
# the editor menu's audio and MIDI settings dialog, and the screen map that QA scripts read.
target_sources(LumenaraSynthPlugin_Standalone PRIVATE
    "${PROJECT_SOURCE_DIR}/src/ui/editor/standalone/StandaloneApp.cpp"
    "${PROJECT_SOURCE_DIR}/src/ui/editor/standalone/StandaloneWindow.cpp"
    "${PROJECT_SOURCE_DIR}/src/ui/editor/standalone/StandaloneAudioSettingsHook.cpp"
    "${PROJECT_SOURCE_DIR}/src/ui/editor/standalone/ScreenMap.cpp")
target_compile_definitions(LumenaraSynthPlugin_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_compile_options(LumenaraSynthPlugin_Standalone PRIVATE -Wno-deprecated-declarations)

# The LV2 plug-in's entry points are its own (src/synth/lv2): they wrap JUCE's, which are
# renamed where JUCE's LV2 wrapper is compiled, to answer what JUCE's leave unanswered.
target_sources(LumenaraSynthPlugin_LV2 PRIVATE
    "${PROJECT_SOURCE_DIR}/src/synth/lv2/Lv2Entry.cpp"
    "${PROJECT_SOURCE_DIR}/src/synth/lv2/Lv2MessageThreadHold.cpp"
    "${PROJECT_SOURCE_DIR}/src/synth/lv2/Lv2PatchGetWatch.cpp")
set_source_files_properties("${PROJECT_SOURCE_DIR}/src/synth/lv2/Lv2MessageThreadHold.cpp" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
get_target_property(_lumenara_juce_modules juce::juce_core INTERFACE_JUCE_MODULE_PATH)
set_property(SOURCE "${_lumenara_juce_modules}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
    APPEND PROPERTY COMPILE_DEFINITIONS lv2_descriptor=juce_lv2_descriptor lv2ui_descriptor=juce_lv2ui_descriptor)

# The LV2 bundle also carries the plug-in's own description beside the wrapper's (after the
# wrapper has written its files, which this step runs after).
add_custom_command(TARGET LumenaraSynthPlugin_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND}
        "-DBUNDLE=$<TARGET_FILE_DIR:LumenaraSynthPlugin_LV2>"
        "-DURI=${LUMENARA_LV2_URI}"
        "-DTEMPLATE=${PROJECT_SOURCE_DIR}/resources/lv2/project.ttl.in"
        -P "${PROJECT_SOURCE_DIR}/cmake/LumenaraLv2Bundle.cmake"
    VERBATIM)
