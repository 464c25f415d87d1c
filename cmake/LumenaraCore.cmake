# One static library holds the JUCE modules and every source under src/, compiled once;
# the plug-in formats, the offline renderer, the tests and the benchmarks all link it.

find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMENARA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
# MP3 is decoded by Debian's libmpg123 (src/framework/Mp3AudioFormatReader).
pkg_check_modules(LUMENARA_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
# Pictures from outside are decoded through libpng and libjpeg (ImageReader).
pkg_check_modules(LUMENARA_PICTURES REQUIRED IMPORTED_TARGET libpng libjpeg)

file(GLOB_RECURSE LUMENARA_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/*.cpp")
# Sources under a "standalone" folder belong to the Standalone application alone, and those
# under src/synth/lv2 (the LV2 plug-in's entry points) to the LV2 plug-in alone.
list(FILTER LUMENARA_SOURCES EXCLUDE REGEX "/standalone/|/synth/lv2/")

add_library(lumenara STATIC ${LUMENARA_SOURCES})

# These speak Xlib through JUCE's loader of it; Xlib's names (Window, Screen, ...) clash with
# the product's own in a unity batch.
set_source_files_properties(
    "${PROJECT_SOURCE_DIR}/src/ui/style/IdleRefreshRate.cpp"
    "${PROJECT_SOURCE_DIR}/src/ui/style/StrandedWindowEvents.cpp"
    "${PROJECT_SOURCE_DIR}/src/ui/style/WindowManagerAtoms.cpp"
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

set_target_properties(lumenara PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# The JUCE modules come in as interface libraries carrying their sources; linking them
# privately compiles them here only.
target_link_libraries(lumenara
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_opengl
        juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        PkgConfig::LUMENARA_CODECS
        PkgConfig::LUMENARA_MPG123
        PkgConfig::LUMENARA_PICTURES)

target_compile_definitions(lumenara PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    # MP3 goes to libmpg123: JUCE's own decoder reads past its buffers on damaged frames.
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_include_directories(lumenara PUBLIC "${PROJECT_SOURCE_DIR}/src")

# The knob's vector layers (the project's own art), embedded as KnobArt::knob_track_svg etc.
juce_add_binary_data(lumenara_knob_art
    NAMESPACE KnobArt
    HEADER_NAME KnobArt.h
    SOURCES
        "${PROJECT_SOURCE_DIR}/resources/knob/knob_track.svg"
        "${PROJECT_SOURCE_DIR}/resources/knob/knob.svg"
        "${PROJECT_SOURCE_DIR}/resources/knob/knob_highlights.svg"
        "${PROJECT_SOURCE_DIR}/resources/knob/knob_highlights_rot.svg")
set_target_properties(lumenara_knob_art PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(lumenara PRIVATE lumenara_knob_art)

# The interface's two typefaces, Poppins semi-bold and its italic (SIL Open Font License,
# resources/fonts/OFL.txt), embedded as LumenaraFonts::PoppinsSemiBold_ttf and PoppinsSemiBoldItalic_ttf.
juce_add_binary_data(lumenara_fonts
    NAMESPACE LumenaraFonts
    HEADER_NAME LumenaraFonts.h
    SOURCES
        "${PROJECT_SOURCE_DIR}/resources/fonts/PoppinsSemiBold.ttf"
        "${PROJECT_SOURCE_DIR}/resources/fonts/PoppinsSemiBoldItalic.ttf")
set_target_properties(lumenara_fonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(lumenara PRIVATE lumenara_fonts)

# Re-export what the modules give their users (include paths, JUCE_MODULE_AVAILABLE_*,
# JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED) without re-compiling their sources elsewhere.
target_include_directories(lumenara INTERFACE
    $<TARGET_PROPERTY:lumenara,INCLUDE_DIRECTORIES>)
target_compile_definitions(lumenara INTERFACE
    $<TARGET_PROPERTY:lumenara,COMPILE_DEFINITIONS>)

# Our sources carry the full warning set (JUCE's own sources are silenced below; they use a
# curl constant that is deprecated on Debian 12, among others).
target_compile_options(lumenara PRIVATE -Wall -Wextra -Wshadow=compatible-local -Wno-unused-parameter)

# The modules' own sources are each a unity build of their module already.
get_target_property(_lumenara_juce_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
file(GLOB _lumenara_juce_module_sources "${_lumenara_juce_path}/*/juce_*.cpp")
set_source_files_properties(${_lumenara_juce_module_sources} PROPERTIES
    COMPILE_OPTIONS "-w"
    SKIP_UNITY_BUILD_INCLUSION ON)

set(LUMENARA_RESOURCE_DIR "${PROJECT_SOURCE_DIR}/resources")
