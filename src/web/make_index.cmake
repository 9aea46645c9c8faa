# Writes the site's index.html: the page's template with each of its
# scripts and its style sheet put in it, so that the page arrives as one
# file beside the .wasm instead of four requests more before the first
# frame (each costs a round trip and shares the line with the .wasm).
#
#   cmake -DTEMPLATE=index.html -DPARTS=DIR -DSITE=DIR -P make_index.cmake
#
# Each <script src="NAME"></script> of the template becomes the script
# PARTS/NAME, and <link rel="stylesheet" href="NAME"> the style PARTS/NAME.
# A part of that name the build left in SITE before it put them in the
# page is removed; every other part of PARTS is put in SITE as a file of
# its own, for the page to load later.
if(NOT TEMPLATE OR NOT PARTS OR NOT SITE)
  message(FATAL_ERROR "usage: cmake -DTEMPLATE=FILE -DPARTS=DIR -DSITE=DIR -P make_index.cmake")
endif()
file(READ ${TEMPLATE} page)

# `tag` replaced by the element (script or style) holding PARTS/`name`;
# the part's text must not end the element early.
function(put_in tag name element)
  file(READ ${PARTS}/${name} text)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</${element}" early)
  if(NOT early EQUAL -1)
    message(FATAL_ERROR "make_index.cmake: ${name} holds </${element} and cannot be put in the page")
  endif()
  string(STRIP "${text}" text)
  string(REPLACE "${tag}" "<${element}>${text}</${element}>" replaced "${page}")
  set(page "${replaced}" PARENT_SCOPE)
  file(REMOVE ${SITE}/${name})
endfunction()

set(put_in_page)
string(REGEX MATCHALL "<script src=\"[^\"]+\"></script>" scripts "${page}")
foreach(tag IN LISTS scripts)
  string(REGEX REPLACE "<script src=\"([^\"]+)\"></script>" "\\1" name "${tag}")
  put_in("${tag}" ${name} script)
  list(APPEND put_in_page ${name})
endforeach()
string(REGEX MATCHALL "<link rel=\"stylesheet\" href=\"[^\"]+\">" styles "${page}")
foreach(tag IN LISTS styles)
  string(REGEX REPLACE "<link rel=\"stylesheet\" href=\"([^\"]+)\">" "\\1" name "${tag}")
  put_in("${tag}" ${name} style)
  list(APPEND put_in_page ${name})
endforeach()
file(GLOB parts RELATIVE ${PARTS} ${PARTS}/*)
foreach(name IN LISTS parts)
  list(FIND put_in_page ${name} at)
  if(at EQUAL -1)
    file(COPY_FILE ${PARTS}/${name} ${SITE}/${name} ONLY_IF_DIFFERENT)
  endif()
endforeach()
file(WRITE ${SITE}/index.html.new "${page}")
file(RENAME ${SITE}/index.html.new ${SITE}/index.html)
