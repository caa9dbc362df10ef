# Writes a C++ source holding a gzip-compressed PSF font, uncompressed.
#   cmake -DFONT=default8x16.psf.gz -DOUTPUT=embedded_font.cpp -P embed_font.cmake
if(NOT FONT OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DFONT=file.psf.gz -DOUTPUT=file.cpp -P embed_font.cmake")
endif()
find_program(GZIP gzip REQUIRED)
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${GZIP} -dc ${FONT} OUTPUT_FILE ${OUTPUT}.psf RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot uncompress ${FONT}")
endif()
file(READ ${OUTPUT}.psf hex HEX)
file(REMOVE ${OUTPUT}.psf)
string(LENGTH "${hex}" digits)
if(digits LESS 8)
  message(FATAL_ERROR "${FONT} is empty")
endif()
# Sixteen bytes to a line.
set(bytes "")
foreach(at RANGE 0 ${digits} 32)
  string(SUBSTRING "${hex}" ${at} 32 line)
  if(NOT line STREQUAL "")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " line "${line}")
    string(STRIP "${line}" line)
    string(APPEND bytes "    ${line}\n")
  endif()
endforeach()
get_filename_component(name ${FONT} NAME)
file(WRITE ${OUTPUT}.tmp
"// Generated at build time from ${name}; do not edit.
#include \"backends/web/embedded_font.h\"

namespace zq {

namespace {
constexpr uint8_t kFont[] = {
${bytes}};
}  // namespace

std::span<const uint8_t> EmbeddedFontFile() { return kFont; }

}  // namespace zq
")
# Only a changed font touches the source, so nothing rebuilds needlessly.
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
