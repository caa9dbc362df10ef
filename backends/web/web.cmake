# The browser build (emscripten): the game and its console, the web back end,
# and the page, into one folder to put on any static web server.
#   cmake --build build --target zanquilo-render-icons   (the native icon tool, first)
#   emcmake cmake -S . -B build/wasm -DZQ_WEB_OUTPUT=build/web \
#     -DZQ_ICON_TOOL=$PWD/build/share/zanquilo-render-icons && cmake --build build/wasm
# Debian's emscripten has no ports (SDL2, zlib): the page draws and sounds
# through the browser itself, and the font is built into the module.

set(ZQ_WEB_OUTPUT ${CMAKE_BINARY_DIR}/web CACHE PATH "Folder the page is written to")
set(ZQ_WEB_FONT /usr/share/consolefonts/default8x16.psf.gz CACHE FILEPATH
    "The VGA 8x16 console font (console-data) built into the page")
set(web_dir ${CMAKE_CURRENT_LIST_DIR})

# Debian's emscripten runs its tools on node, which must find Debian's acorn.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# The font, uncompressed into a source file.
set(font_source ${CMAKE_BINARY_DIR}/generated/embedded_font.cpp)
add_custom_command(
  OUTPUT ${font_source}
  COMMAND ${CMAKE_COMMAND} -DFONT=${ZQ_WEB_FONT} -DOUTPUT=${font_source} -P ${web_dir}/embed_font.cmake
  DEPENDS ${ZQ_WEB_FONT} ${web_dir}/embed_font.cmake
  COMMENT "Building the console font into the page")

# The font reader and text raster that the window uses draw the canvas too
# (without the file reader: the font is built in).
zq_layer_library(raster USES console EXCLUDE psf_font_file.cpp)
zq_layer_library(web USES console tone raster SOURCES ${font_source})

add_executable(zanquilo ${CMAKE_SOURCE_DIR}/app/web_main.cpp)
target_link_libraries(zanquilo PRIVATE zq_game zq_web)
set_target_properties(zanquilo PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${ZQ_WEB_OUTPUT}
                      LINK_DEPENDS "${web_dir}/library_zanquilo.js;${web_dir}/library_touch.js")
target_link_options(zanquilo PRIVATE
  "SHELL:--js-library ${web_dir}/library_zanquilo.js"
  "SHELL:--js-library ${web_dir}/library_touch.js"
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['zq_page_sleep','zq_page_wait_key']"
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  "-sEXPORTED_FUNCTIONS=['_main','_zq_web_key','_zq_web_press']"
  -sINCOMING_MODULE_JS_API=[]
  -sTEXTDECODER=2)

# The page itself (written by hand: the package's HTML minifier fails) and
# its web app manifest.
foreach(file index.html manifest.webmanifest)
  add_custom_command(
    OUTPUT ${ZQ_WEB_OUTPUT}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/${file} ${ZQ_WEB_OUTPUT}/${file}
    DEPENDS ${web_dir}/${file})
endforeach()

# The icons, plain and maskable, by the window's own icon drawer: a native
# program (the icon files need zlib, which this emscripten lacks), built in
# the native build first (`make web` does) and named here.
set(ZQ_ICON_TOOL "" CACHE FILEPATH "The native build's share/zanquilo-render-icons")
if(NOT EXISTS "${ZQ_ICON_TOOL}")
  message(FATAL_ERROR "the page's icons need the native zanquilo-render-icons: build it "
          "(cmake --build build --target zanquilo-render-icons) and give its path as "
          "-DZQ_ICON_TOOL=...; make web does both")
endif()
set(icon_sizes 192 512)
set(icons "")
set(icon_names "")
foreach(size IN LISTS icon_sizes)
  foreach(name icon-${size}.png icon-maskable-${size}.png)
    list(APPEND icons ${ZQ_WEB_OUTPUT}/${name})
    string(APPEND icon_names ",${name}")
  endforeach()
endforeach()
add_custom_command(
  OUTPUT ${icons}
  COMMAND ${ZQ_ICON_TOOL} --page ${ZQ_WEB_FONT} ${ZQ_WEB_OUTPUT} ${icon_sizes}
  DEPENDS ${ZQ_ICON_TOOL} ${ZQ_WEB_FONT}
  COMMENT "Drawing the page's icons")

# The service worker, named after a hash of all the page's files.
set(page_files index.html,zanquilo.js,zanquilo.wasm,manifest.webmanifest${icon_names})
add_custom_command(
  OUTPUT ${ZQ_WEB_OUTPUT}/sw.js
  COMMAND ${CMAKE_COMMAND} -DDIR=${ZQ_WEB_OUTPUT} -DTEMPLATE=${web_dir}/sw.js.in
          -DFILES=${page_files} -P ${web_dir}/make_service_worker.cmake
  DEPENDS zanquilo ${ZQ_WEB_OUTPUT}/index.html ${ZQ_WEB_OUTPUT}/manifest.webmanifest ${icons}
          ${web_dir}/sw.js.in ${web_dir}/make_service_worker.cmake)
add_custom_target(zanquilo_page ALL DEPENDS ${ZQ_WEB_OUTPUT}/index.html
                  ${ZQ_WEB_OUTPUT}/manifest.webmanifest ${icons} ${ZQ_WEB_OUTPUT}/sw.js)
