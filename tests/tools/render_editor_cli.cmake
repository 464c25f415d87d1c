# Runs lumenara-render with its editor on the screen, as CI does under xvfb-run (an X server
# without a window manager): for an effect and for the clip player the window opens, the render
# runs in real time for --seconds and the window closes itself, leaving the WAV written.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ENV{LUMENARA_USER_ROOT} "${WORK}/user")
set(ENV{LUMENARA_MACHINE_ROOT} "${WORK}/machine")
set(ENV{LUMENARA_DESKTOP} "${WORK}/desktop")
set(ENV{HOME} "${WORK}/home")

foreach(processor "Delay" "Sample Player")
    string(REPLACE " " "-" name "${processor}")
    string(TIMESTAMP started "%s")
    execute_process(COMMAND "${RENDER}" --show-editor --processor "${processor}" --seconds 1 --bits 16 -o "${WORK}/${name}.wav"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    string(TIMESTAMP ended "%s")
    if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/${name}.wav")
        message(FATAL_ERROR "--show-editor with ${processor} failed (${rc}): ${out} ${err}")
    endif()
    file(SIZE "${WORK}/${name}.wav" size)
    if(size LESS 192000)
        message(FATAL_ERROR "${name}.wav is shorter than the second asked for: ${size} bytes")
    endif()
    # In real time: the second asked for passed on the clock while the window showed.
    math(EXPR took "${ended} - ${started}")
    if(took LESS 1)
        message(FATAL_ERROR "the render with ${processor}'s editor took ${took} s for one second of audio")
    endif()
endforeach()

# Without a display the option is refused at once.
set(ENV{DISPLAY} "")
execute_process(COMMAND "${RENDER}" --show-editor --processor Delay --seconds 1 -o "${WORK}/none.wav"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "needs an X display" OR EXISTS "${WORK}/none.wav")
    message(FATAL_ERROR "--show-editor without a display should be refused (${rc}): ${err}")
endif()
