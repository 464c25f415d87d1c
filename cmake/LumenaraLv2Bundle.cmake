# Run after JUCE's LV2 wrapper has written the bundle's description (cmake -P, with BUNDLE,
# URI and TEMPLATE): adds the plug-in's own description, project.ttl, and names it in the
# manifest the wrapper wrote; moves the factory presets into a file of their own; and mends
# what the wrapper of JUCE 7.0.5 writes wrongly into ui.ttl. Running it again on a bundle it
# has already mended changes nothing.

foreach(_var BUNDLE URI TEMPLATE)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "LumenaraLv2Bundle.cmake needs -D${_var}=...")
    endif()
endforeach()

set(LUMENARA_LV2_URI "${URI}")
configure_file("${TEMPLATE}" "${BUNDLE}/project.ttl" @ONLY)

set(_manifest "${BUNDLE}/manifest.ttl")
file(READ "${_manifest}" _text)

# The wrapper lists each program as a preset whose state sits in the manifest itself. Hosts
# take the presets a bundle's manifest points to with rdfs:seeAlso for the plug-in's own
# (factory) presets and any other for the user's: the manifest keeps each preset's name and
# points to presets.ttl, which holds its state.
# (CMake splits lists at ";" outside brackets, so both wait as placeholders meanwhile.)
string(REPLACE ";" "@SEMICOLON@" _text "${_text}")
string(REPLACE "[" "@OPEN@" _text "${_text}")
string(REPLACE "]" "@CLOSE@" _text "${_text}")
string(REGEX MATCHALL "<[^>\n]+>\n\ta pset:Preset @SEMICOLON@\n[^\n]*\n[^\n]*\n\tstate:state [^\n]*\n" _presets "${_text}")
if(_presets)
    set(_presetFile
        "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n")
    string(JOIN "" _presetFile ${_presetFile})

    foreach(_preset IN LISTS _presets)
        string(APPEND _presetFile "${_preset}\n")
        string(REGEX REPLACE "\tstate:state [^\n]*\n$" "\trdfs:seeAlso <presets.ttl> .\n" _entry "${_preset}")
        string(REPLACE "${_preset}" "${_entry}" _text "${_text}")
    endforeach()

    string(REPLACE "@SEMICOLON@" ";" _presetFile "${_presetFile}")
    string(REPLACE "@OPEN@" "[" _presetFile "${_presetFile}")
    string(REPLACE "@CLOSE@" "]" _presetFile "${_presetFile}")
    file(WRITE "${BUNDLE}/presets.ttl" "${_presetFile}")
endif()
string(REPLACE "@SEMICOLON@" ";" _text "${_text}")
string(REPLACE "@OPEN@" "[" _text "${_text}")
string(REPLACE "@CLOSE@" "]" _text "${_text}")

string(FIND "${_text}" "<project.ttl>" _found)
if(_found EQUAL -1)
    string(APPEND _text "<${URI}>\n\trdfs:seeAlso <project.ttl> .\n")
endif()

file(WRITE "${_manifest}" "${_text}")

# Every parameter's range is atom:Float: its default and bounds are written as decimals, as
# hosts that read them as floats expect (the wrapper writes 100 for 100.0).
set(_dsp "${BUNDLE}/dsp.ttl")
if(EXISTS "${_dsp}")
    file(READ "${_dsp}" _text)
    string(REGEX REPLACE "(\tlv2:(default|minimum|maximum) -?[0-9]+)([ \t]+[;.]\n)" "\\1.0\\3" _text "${_text}")
    file(WRITE "${_dsp}" "${_text}")
endif()

# ui:noUserResize is a feature, not extension data, and opts:interface is extension data, not
# a feature: each is left under the heading where it belongs (opts:interface already stands
# under extension data, and the wrapper names the resize feature it uses).
set(_ui "${BUNDLE}/ui.ttl")
if(EXISTS "${_ui}")
    file(READ "${_ui}" _text)
    string(REPLACE "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;" "\t\topts:interface ,\n\t\tui:resize ;" _text "${_text}")
    string(REPLACE "\t\topts:interface ,\n\t\topts:options ;" "\t\topts:options ;" _text "${_text}")
    file(WRITE "${_ui}" "${_text}")
endif()
