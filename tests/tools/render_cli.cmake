# Runs lumenara-render as a user would: help, bad flags, and a real render of a test tone.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ENV{LUMENARA_USER_ROOT} "${WORK}/user")
set(ENV{LUMENARA_MACHINE_ROOT} "${WORK}/machine")
set(ENV{LUMENARA_DESKTOP} "${WORK}/desktop")
set(ENV{HOME} "${WORK}/home")

execute_process(COMMAND "${RENDER}" --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Usage: lumenara-render")
    message(FATAL_ERROR "--help failed (${rc}): ${out}")
endif()

execute_process(COMMAND "${RENDER}" --block-size nope -o "${WORK}/x.wav" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "^lumenara-render: --block-size")
    message(FATAL_ERROR "a bad flag should fail with one line (${rc}): ${err}")
endif()

execute_process(COMMAND "${RENDER}" --midi "${WORK}/missing.mid" -o "${WORK}/x.wav" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "MIDI file not found")
    message(FATAL_ERROR "a missing MIDI file should fail (${rc}): ${err}")
endif()

file(WRITE "${WORK}/broken.mid" "this is not a MIDI file")
execute_process(COMMAND "${RENDER}" --midi "${WORK}/broken.mid" -o "${WORK}/x.wav" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "not a readable MIDI file")
    message(FATAL_ERROR "an unreadable MIDI file should fail (${rc}): ${err}")
endif()

execute_process(COMMAND "${RENDER}" --no-midi --tone 440 --seconds 1 --bits 16 -o "${WORK}/tone.wav"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/tone.wav")
    message(FATAL_ERROR "tone render failed (${rc}): ${out} ${err}")
endif()
file(READ "${WORK}/tone.wav" header LIMIT 12 HEX)
if(NOT header MATCHES "^52494646........57415645$")
    message(FATAL_ERROR "tone.wav is not a RIFF/WAVE file: ${header}")
endif()
file(SIZE "${WORK}/tone.wav" size)
# one second of 16-bit stereo at 48 kHz plus the header
if(size LESS 192000)
    message(FATAL_ERROR "tone.wav is too short: ${size} bytes")
endif()

# A state written by one render restores in the next, and both sound the same.
execute_process(COMMAND "${RENDER}" --no-midi --tone 300 --seconds 1 --bits 16 --save-state "${WORK}/s.state" -o "${WORK}/first.wav"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/s.state")
    message(FATAL_ERROR "--save-state failed (${rc}): ${err}")
endif()
execute_process(COMMAND "${RENDER}" --no-midi --tone 300 --seconds 1 --bits 16 --load-state "${WORK}/s.state" -o "${WORK}/second.wav"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "--load-state failed (${rc}): ${err}")
endif()
file(SHA256 "${WORK}/first.wav" first)
file(SHA256 "${WORK}/second.wav" second)
if(NOT first STREQUAL second)
    message(FATAL_ERROR "a render from a restored state differs from the render that saved it")
endif()

# Files that are not what they claim end at once with a message naming them.
foreach(device /dev/zero /dev/urandom)
    execute_process(COMMAND "${RENDER}" --sfz "${device}" --no-midi --seconds 1 -o "${WORK}/x.wav"
                    RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 60)
    if(rc EQUAL 0 OR NOT err MATCHES "${device}.*not a regular file")
        message(FATAL_ERROR "--sfz ${device} should be refused (${rc}): ${err}")
    endif()
endforeach()
execute_process(COMMAND "${RENDER}" --load-state /dev/zero --no-midi --seconds 1 -o "${WORK}/x.wav"
                RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 60)
if(rc EQUAL 0 OR NOT err MATCHES "/dev/zero.*not a regular file")
    message(FATAL_ERROR "--load-state /dev/zero should be refused (${rc}): ${err}")
endif()
