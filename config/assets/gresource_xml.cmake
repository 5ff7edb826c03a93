# Writes the GResource description of every file of the front-end build:
#   cmake -DDIST=<folder> -DXML=<output file> -P gresource_xml.cmake
# Each file is stored zlib-compressed under "/" + its path in the folder.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "the front-end build in ${DIST} is empty")
endif()
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/\">\n")
foreach(file ${files})
  string(REPLACE "&" "&amp;" escaped "${file}")
  string(REPLACE "<" "&lt;" escaped "${escaped}")
  string(REPLACE ">" "&gt;" escaped "${escaped}")
  string(APPEND xml "    <file compressed=\"true\">${escaped}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE "${XML}.new" "${xml}")
file(RENAME "${XML}.new" "${XML}")
