# Run after JUCE's LV2 wrapper has written the bundle's description (cmake -P, with BUNDLE,
# URI and TEMPLATE): adds the plug-in's own description, project.ttl, and names it in the
# manifest the wrapper wrote.

foreach(_var BUNDLE URI TEMPLATE)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "LumenaraLv2Bundle.cmake needs -D${_var}=...")
    endif()
endforeach()

set(LUMENARA_LV2_URI "${URI}")
configure_file("${TEMPLATE}" "${BUNDLE}/project.ttl" @ONLY)

set(_manifest "${BUNDLE}/manifest.ttl")
file(READ "${_manifest}" _text)
string(FIND "${_text}" "<project.ttl>" _found)
if(_found EQUAL -1)
    file(APPEND "${_manifest}" "<${URI}>\n\trdfs:seeAlso <project.ttl> .\n")
endif()
