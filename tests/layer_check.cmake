#One layer check, with the flags the build really compiles a library's
#sources with(read from compile_commands.json), so that what the check
#says is what the build allows:
#cmake - DCOMMANDS = compile_commands.json - DFOLDER = < source folder> - DHEADER = < include>
#- DEXPECT = seen | hidden - DSOURCE = <scratch file> - P layer_check.cmake
#"hidden" passes only when the compiler says the header is not found.
file(READ ${COMMANDS} json) string(JSON count LENGTH ${
    json}) math(EXPR last "${count} - 1") set(command "") foreach (i RANGE ${
    last}) string(JSON file GET ${json} ${i} file) get_filename_component(dir ${
    file} DIRECTORY) if (dir STREQUAL FOLDER) string(JSON command GET ${json} ${i} command) break()
    endif() endforeach() if (command STREQUAL
                             "") message(FATAL_ERROR "no compile command for a source in ${FOLDER}")
        endif() separate_arguments(words UNIX_COMMAND "${command}") list(GET words 0 compiler) set(
            flags "") set(take FALSE) foreach (word IN LISTS words) if (take) list(APPEND flags ${
            word}) set(take FALSE) elseif(word MATCHES
                                          "^-(I|D|std=|isystem$|iquote$)") list(APPEND flags ${
            word}) if (word STREQUAL
                       "-isystem" OR word STREQUAL
                       "-iquote") set(take TRUE) endif() endif()
            endforeach() file(WRITE $ { SOURCE } "#include \"${HEADER}\"\n") execute_process(
                COMMAND ${compiler} ${flags} - fsyntax -
                only ${SOURCE} RESULT_VARIABLE rc ERROR_VARIABLE errors
                    OUTPUT_QUIET) if (EXPECT STREQUAL
                                      "seen") if (NOT rc EQUAL 0)
                message(
                    FATAL_ERROR
                    "${HEADER} should compile for ${FOLDER}:\n${errors}") endif() elseif(rc EQUAL 0)
                    message(FATAL_ERROR "${HEADER} is reachable from ${FOLDER}") elseif(
                        NOT errors
                            MATCHES
                        "${HEADER}[^\n]*(No such file|file not found)" AND NOT errors MATCHES
                        "(No such file|file not found)[^\n]*${HEADER}")
                        message(
                            FATAL_ERROR
                            "${HEADER} failed for ${FOLDER}, but not as a missing file:\n${errors}")
                            endif()
