cmake_minimum_required(VERSION 3.20)
# Splits the linked module (emscripten leaves it as NAME.wasm.orig under
# SPLIT_MODULE) into NAME.wasm, all the page starts with, and
# NAME.deferred.wasm, the functions whose names match PATTERN but not KEEP,
# which the page fetches after its first frame. Those must never suspend
# the game (ASYNCIFY): they run from a placeholder the first time.
#   cmake -DWASM=zanquilo.wasm -DPATTERN=regex [-DKEEP=regex] -DWASM_OPT=wasm-opt
#         -DWASM_SPLIT=wasm-split -P split_module.cmake
foreach(variable WASM PATTERN WASM_OPT WASM_SPLIT)
  if(NOT ${variable})
    message(FATAL_ERROR "split_module.cmake: ${variable} is not set")
  endif()
endforeach()
string(REGEX REPLACE "\\.wasm$" ".deferred.wasm" deferred ${WASM})
set(linked ${WASM}.orig)
if(NOT EXISTS ${linked})
  message(FATAL_ERROR "no ${linked}: the module was not linked with -sSPLIT_MODULE")
endif()
execute_process(COMMAND ${WASM_OPT} ${linked} --print-function-map -o /dev/null
                OUTPUT_VARIABLE map RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the functions of ${linked}")
endif()
# One "index:name" a line; a name may hold anything but a line break.
string(REPLACE ";" "\\;" map "${map}")
string(REPLACE "\n" ";" lines "${map}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9]+:" "" name "${line}")
  if(name MATCHES "${PATTERN}" AND NOT (KEEP AND name MATCHES "${KEEP}"))
    string(APPEND names "${name}\n")
  endif()
endforeach()
if(names STREQUAL "")
  message(FATAL_ERROR "no function of ${linked} matches ${PATTERN}")
endif()
file(WRITE ${WASM}.split.txt "${names}")
execute_process(COMMAND ${WASM_SPLIT} ${linked} -all --split-funcs=@${WASM}.split.txt
                        --export-prefix=% -o1 ${WASM} -o2 ${deferred}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot split ${linked}")
endif()
file(REMOVE ${linked} ${WASM}.split.txt)
