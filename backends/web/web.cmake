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
# The script is minified by the closure compiler from npm (Debian has none
# that emscripten takes; install-deps.sh --web installs it): a third of its
# size. Every name the script shares with what is outside it (the page,
# the tests, the browser's options) must be in closure_externs.js.
find_program(ZQ_CLOSURE_COMPILER google-closure-compiler)
if(ZQ_CLOSURE_COMPILER)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
      EM_CLOSURE_COMPILER=${ZQ_CLOSURE_COMPILER})
else()
  message(WARNING "no google-closure-compiler (scripts/install-deps.sh --web): the page's script "
                  "is not minified, and the page is over its size")
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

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
# The screen reader's text throws nothing and runs once a frame at most:
# built for size (as the whole page is in a Release build), it adds to the
# page a good part less than with the flags of the rest.
set_source_files_properties(${web_dir}/screen_access.cpp PROPERTIES COMPILE_OPTIONS
                            "-fno-exceptions;-Oz")

# ASYNCIFY instruments every function that may be on the stack when the
# page suspends the game (zq_page_sleep, zq_page_wait_key), and takes any
# indirect call for one that may: the back end's virtuals, the shared
# pointers' deleters, the C++ runtime's. Of these only the back end's
# PollKey, WaitKey and SleepUntil ever suspend; the functions below never
# reach them, and instrumented they would cost the page a tenth of its
# size. (A name that no longer matches is only instrumented again; a
# function here that came to wait for the page would break it.)
set(never_suspend
  "zq::Console::PresentNow()" "zq::Console::PresentSoon()" "zq::Console::CheckExit(bool)"
  "zq::Console::DropClicks()" "zq::Console::AcceptClicks(bool)" "zq::Console::ScheduleNow()"
  "zq::Console::Speaker*" "zq::Console::Write*" "zq::Console::NewLine()"
  "zq::PatternCache::*" "zq::OptimalSearch::*" "zq::CompletePlanner::*" "zq::MoveQueue::*"
  "std::__2::shared_ptr<*>::*" "std::__2::__shared_ptr_emplace<*>::*"
  "std::__2::unique_ptr<zq::PatternCache::Worker*>::*"
  "__cxxabiv1::*" "dynCall_*" "legalstub$dynCall_*")
list(JOIN never_suspend "\n" never_suspend)
set(never_suspend_file ${CMAKE_BINARY_DIR}/generated/asyncify_remove.txt)
file(CONFIGURE OUTPUT ${never_suspend_file} CONTENT "${never_suspend}\n")

add_executable(zanquilo ${CMAKE_SOURCE_DIR}/app/web_main.cpp)
target_link_libraries(zanquilo PRIVATE zq_game zq_web)
set_target_properties(zanquilo PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${ZQ_WEB_OUTPUT}
                      LINK_DEPENDS
                      "${web_dir}/library_zanquilo.js;${web_dir}/library_touch.js;${web_dir}/library_access.js;${web_dir}/deferred_loader.js;${web_dir}/closure_externs.js;${never_suspend_file}")
target_link_options(zanquilo PRIVATE
  "SHELL:--js-library ${web_dir}/library_zanquilo.js"
  "SHELL:--js-library ${web_dir}/library_touch.js"
  "SHELL:--js-library ${web_dir}/library_access.js"
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['zq_page_sleep','zq_page_wait_key']"
  -sASYNCIFY_STACK_SIZE=65536
  -sASYNCIFY_REMOVE=@${never_suspend_file}
  # The small allocator: the game allocates little, and rarely.
  -sMALLOC=emmalloc
  -sALLOW_MEMORY_GROWTH
  "-sEXPORTED_FUNCTIONS=['_main','_zq_web_key','_zq_web_press']"
  # The finish in a module of its own (below); the functions' names kept for
  # the split, which drops them.
  -sSPLIT_MODULE
  --profiling-funcs
  "SHELL:--pre-js ${web_dir}/deferred_loader.js"
  -sINCOMING_MODULE_JS_API=['loadSplitModule','instantiateWasm']
  $<$<BOOL:${ZQ_CLOSURE_COMPILER}>:--closure=1>
  "$<$<BOOL:${ZQ_CLOSURE_COMPILER}>:SHELL:--closure-args=--externs=${web_dir}/closure_externs.js>"
  -sTEXTDECODER=2)

# The computer's finish (the planner, its searches and tables: a quarter
# of the module) is fetched after the first frame, in
# zanquilo.deferred.wasm: the game needs it first as a round begins, when
# it builds the finish's first table. Only the cache the game makes at its
# start stays. None of it waits for the page (see never_suspend).
find_program(ZQ_WASM_SPLIT wasm-split REQUIRED)
find_program(ZQ_WASM_OPT wasm-opt REQUIRED)
# (Names as wasm-opt prints them: "\\28" for "(", and so on; the standard
# library's templates made for these types go with them.)
set(deferred_pattern "zq::(CompletePlanner|OptimalSearch|PatternDatabase|PatternCache|LineReduction|Router|TablesFor|PartitionFor|PartitionView|HomeBoard)|zq::.*namespace.*::(PlanSlice|RegionTable|TableTurn)")
set(deferred_keep "PatternCache|shared_ptr")
add_custom_command(TARGET zanquilo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DWASM=${ZQ_WEB_OUTPUT}/zanquilo.wasm "-DPATTERN=${deferred_pattern}"
          "-DKEEP=${deferred_keep}"
          -DWASM_OPT=${ZQ_WASM_OPT} -DWASM_SPLIT=${ZQ_WASM_SPLIT} -P ${web_dir}/split_module.cmake
  COMMENT "Splitting the finish out of the module" VERBATIM)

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
set(page_files index.html,zanquilo.js,zanquilo.wasm,zanquilo.deferred.wasm,manifest.webmanifest${icon_names})
add_custom_command(
  OUTPUT ${ZQ_WEB_OUTPUT}/sw.js
  COMMAND ${CMAKE_COMMAND} -DDIR=${ZQ_WEB_OUTPUT} -DTEMPLATE=${web_dir}/sw.js.in
          -DFILES=${page_files} -P ${web_dir}/make_service_worker.cmake
  DEPENDS zanquilo ${ZQ_WEB_OUTPUT}/index.html ${ZQ_WEB_OUTPUT}/manifest.webmanifest ${icons}
          ${web_dir}/sw.js.in ${web_dir}/make_service_worker.cmake)
add_custom_target(zanquilo_page ALL DEPENDS ${ZQ_WEB_OUTPUT}/index.html
                  ${ZQ_WEB_OUTPUT}/manifest.webmanifest ${icons} ${ZQ_WEB_OUTPUT}/sw.js)

# A gzip and a Brotli copy beside each file, for servers that send them as
# they are; after everything else the page holds, every build (it looks at
# the folder, and writes only what changed).
find_program(ZQ_BROTLI brotli)
add_custom_target(zanquilo_page_copies ALL
  COMMAND ${CMAKE_COMMAND} -DDIR=${ZQ_WEB_OUTPUT} -DBROTLI=${ZQ_BROTLI}
          -P ${web_dir}/compress_page.cmake
  COMMENT "Compressing the page's files")
add_dependencies(zanquilo_page_copies zanquilo zanquilo_page)

# The page as one zip for a static host or a game portal: its files, without
# the compressed copies, all at the top (every path in the page is relative).
set(ZQ_WEB_DIST_DIR ${CMAKE_BINARY_DIR} CACHE PATH "Folder `make web-dist` writes its zip to")
set(ZQ_WEB_DIST ${ZQ_WEB_DIST_DIR}/zanquilo-web-${PROJECT_VERSION}.zip)
add_custom_target(zanquilo_web_dist
  COMMAND ${CMAKE_COMMAND} -DDIR=${ZQ_WEB_OUTPUT} -DZIP=${ZQ_WEB_DIST}
          -P ${web_dir}/zip_page.cmake
  COMMENT "Packing the page into ${ZQ_WEB_DIST}")
add_dependencies(zanquilo_web_dist zanquilo zanquilo_page)
