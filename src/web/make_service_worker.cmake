# Writes the site's service worker: the template with the build's name and
# the SHA-256 of every file of the site in it. The name is a hash of the
# files and of the template, so a new build is a new set for the browser
# and the same build is the same set.
#
#   cmake -DSITE=DIR -DTEMPLATE=service-worker.js.in -P make_service_worker.cmake
#
# Writes DIR/service-worker.js, only when its text changes.
if(NOT SITE OR NOT TEMPLATE)
  message(FATAL_ERROR "usage: cmake -DSITE=DIR -DTEMPLATE=FILE -P make_service_worker.cmake")
endif()
set(worker service-worker.js)
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM names ${worker})
list(SORT names)
file(SHA256 ${TEMPLATE} template_hash)
set(hashes "${template_hash}\n")
set(entries "")
foreach(name IN LISTS names)
  if(IS_DIRECTORY ${SITE}/${name})
    continue()
  endif()
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  string(APPEND entries "  \"${name}\": \"${hash}\",\n")
endforeach()
string(SHA256 all "${hashes}")
string(SUBSTRING ${all} 0 16 SITE_VERSION)
set(SITE_FILES "{\n${entries}}")
configure_file(${TEMPLATE} ${SITE}/${worker} @ONLY)
