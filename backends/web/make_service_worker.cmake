# The service worker for the page in DIR: its cache named after the build
# (a hash of the page's files) and those files to keep.
#   cmake -DDIR=... -DTEMPLATE=sw.js.in -DFILES=index.html,zanquilo.js,... -P make_service_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
set(quoted "'./'")
foreach(file IN LISTS FILES)
  file(SHA256 ${DIR}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
  string(APPEND quoted ", '${file}'")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 ZQ_BUILD)
set(ZQ_FILES ${quoted})
configure_file(${TEMPLATE} ${DIR}/sw.js @ONLY)
