cmake_minimum_required(VERSION 3.20)
# Writes a gzip copy (and a Brotli copy, where brotli is installed) beside
# each of the page's files that compress, for servers that send them as
# they are (scripts/serve-web.py, nginx's gzip_static, ...).
#   cmake -DDIR=build/web [-DBROTLI=/usr/bin/brotli] -P compress_page.cmake
if(NOT DIR)
  message(FATAL_ERROR "usage: cmake -DDIR=folder [-DBROTLI=brotli] -P compress_page.cmake")
endif()
find_program(GZIP gzip REQUIRED)
file(GLOB files LIST_DIRECTORIES false ${DIR}/*)
# Copies of this build's files only: a copy whose file is gone would be
# served in its place.
foreach(file IN LISTS files)
  if(file MATCHES "\\.(gz|br)$")
    string(REGEX REPLACE "\\.(gz|br)$" "" original "${file}")
    if(NOT EXISTS "${original}")
      file(REMOVE "${file}")
    endif()
  endif()
endforeach()
foreach(file IN LISTS files)
  # PNGs are compressed already.
  if(file MATCHES "\\.(gz|br|png|zip)$")
    continue()
  endif()
  if(NOT EXISTS ${file}.gz OR ${file} IS_NEWER_THAN ${file}.gz)
    # -n: no name or time stamp, so a build writes the same bytes.
    execute_process(COMMAND ${GZIP} -9 -n -c ${file} OUTPUT_FILE ${file}.gz RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot gzip ${file}")
    endif()
  endif()
  if(BROTLI AND (NOT EXISTS ${file}.br OR ${file} IS_NEWER_THAN ${file}.br))
    execute_process(COMMAND ${BROTLI} -q 11 -f -o ${file}.br ${file} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot compress ${file} with brotli")
    endif()
  endif()
endforeach()
