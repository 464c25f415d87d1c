# Each plug-in carries the default instrument, the space effect's default impulse and the
# factory presets in its own Resources folder, so a copy installed anywhere (~/.vst3, ~/.lv2,
# an application folder) still plays them.
foreach(_format VST3 LV2 Standalone)
    set(_target LumenaraSynthPlugin_${_format})
    if(NOT TARGET ${_target})
        continue()
    endif()

    if(_format STREQUAL "VST3")
        set(_resources "$<TARGET_FILE_DIR:${_target}>/../Resources")
    else()
        set(_resources "$<TARGET_FILE_DIR:${_target}>/Resources")
    endif()

    add_dependencies(${_target} lumenara-default-instrument)
    add_custom_command(TARGET ${_target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${LUMENARA_DEFAULT_BANK_DIR}" "${_resources}/instruments/SampleBanks"
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${LUMENARA_FACTORY_PRESETS_DIR}" "${_resources}/instruments/Presets"
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${LUMENARA_IMPULSES_DIR}" "${_resources}/instruments/Impulses"
        VERBATIM)
endforeach()
