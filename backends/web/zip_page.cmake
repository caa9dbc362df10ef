cmake_minimum_required(VERSION 3.20)
# Packs the page's files (not their compressed copies) into one zip, at its
# top level, where a host looks for index.html.
#   cmake -DDIR=build/web -DZIP=zanquilo-web-2.0.zip -P zip_page.cmake
if(NOT DIR OR NOT ZIP)
  message(FATAL_ERROR "usage: cmake -DDIR=folder -DZIP=file.zip -P zip_page.cmake")
endif()
file(GLOB files LIST_DIRECTORIES false RELATIVE ${DIR} ${DIR}/*)
list(FILTER files EXCLUDE REGEX "\\.(gz|br|zip)$")
list(SORT files)
if(NOT "index.html" IN_LIST files)
  message(FATAL_ERROR "${DIR} holds no page (index.html)")
endif()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=2000-01-01 00:00:00 UTC"
                        ${files}
                WORKING_DIRECTORY ${DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write ${ZIP}")
endif()
message(STATUS "${ZIP}: ${files}")
