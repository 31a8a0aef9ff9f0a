# Writes the page's service worker into `folder`: its source with the build's
# files (`names`, separated by commas, and the threads' own script where
# Emscripten wrote one) and a version made of their contents in place of the
# source's `const build = ...;` line.
#
#   cmake -D source=page/service-worker.js -D folder=build-web -D names=a,b,c -P service_worker.cmake
string(REPLACE "," ";" names "${names}")
if(EXISTS ${folder}/morvane.worker.js)
  list(APPEND names morvane.worker.js)
endif()
set(digests "")
set(quoted "")
foreach(name IN LISTS names)
  file(SHA256 ${folder}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND quoted "'${name}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
list(JOIN quoted ", " quoted)
file(READ ${source} text)
string(REGEX REPLACE "\nconst build = [^\n]*;\n" "\nconst build = { version: '${version}', files: [${quoted}] };\n" built "${text}")
if(built STREQUAL text)
  message(FATAL_ERROR "${source} has no line `const build = ...;` for the build's files")
endif()
file(WRITE ${folder}/service-worker.js "${built}")
