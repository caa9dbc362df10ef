# The service worker for the page in DIR: its cache named after the build
# (a hash of the page's files) and those files to keep, each with its hash,
# so that the worker knows this build's copies wherever it finds them.
#   cmake -DDIR=... -DTEMPLATE=sw.js.in -DFILES=index.html,zanquilo.js,... -P make_service_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
set(entries "")
foreach(file IN LISTS FILES)
  file(SHA256 ${DIR}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
  if(entries)
    string(APPEND entries ",")
  endif()
  # 64 bits of it tell this build's copy from any other.
  string(SUBSTRING ${hash} 0 16 short)
  string(APPEND entries "\n  '${file}': '${short}'")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 ZQ_BUILD)
set(ZQ_FILES "${entries}\n")
configure_file(${TEMPLATE} ${DIR}/sw.js @ONLY)
