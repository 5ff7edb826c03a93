# Writes the GResource description of every file of the front-end build:
#   cmake -DDIST=<folder> -DXML=<output file> -P gresource_xml.cmake
# Each file is stored under "/" + its path in the folder, zlib-compressed unless it is
# compressed already (gzip, WOFF, PNG, JPEG) or 4 MiB or larger (the PDF fonts, the math
# chunks): those are served in place, without inflating megabytes on every fetch.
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
  file(SIZE "${DIST}/${file}" size)
  if(file MATCHES "\\.(gz|woff2?|png|jpe?g)$" OR size GREATER_EQUAL 4194304)
    string(APPEND xml "    <file>${escaped}</file>\n")
  else()
    string(APPEND xml "    <file compressed=\"true\">${escaped}</file>\n")
  endif()
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE "${XML}.new" "${xml}")
file(RENAME "${XML}.new" "${XML}")
