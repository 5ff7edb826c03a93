# Runs the configure-time check of the release key on a table of keys, each in
# a cmake process of its own (a refused key ends its process).
cmake_minimum_required(VERSION 3.25)
if(DEFINED KEY)
  include(${CMAKE_CURRENT_LIST_DIR}/../release_key.cmake)
  quorvalex_check_release_key("${KEY}")
  return()
endif()

# Base64 of the public-key text whose key id has 16, 15 and 14 hex digits, and the build's default.
set(valid_keys
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRjFFMkQzQzRCNUE2OTc4OApSV1FCQWdNRUJRWUhBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQQo="
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTJEM0M0QjVBNjk3ODgxClJXUUJBZ01FQlFZSEFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBCg=="
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTJEM0M0QjVBNjk3ODgKUldRQkFnTUVCUVlIQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUEK"
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMDAwMDAwMDAwMDAwMDAwMApSV1FBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQQo=")
set(damaged_keys
  ""
  "dW50cnVzdGVk"
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRjFFMkQzQzRCNUE2OTc4OApSV1FCQWdNRUJRWUhBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQQo=AAAA"
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRjFFMkQzQzRCNUE2OTc4OApSV1FCQWdNRUJRWUhBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUF-Qo=")

function(check key expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DKEY=${key} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(expected STREQUAL "accepted" AND NOT status EQUAL 0)
    message(FATAL_ERROR "refused a valid key: '${key}'")
  elseif(expected STREQUAL "refused" AND status EQUAL 0)
    message(FATAL_ERROR "accepted a damaged key: '${key}'")
  endif()
endfunction()

foreach(key IN LISTS valid_keys)
  check("${key}" accepted)
endforeach()
foreach(key IN LISTS damaged_keys)
  check("${key}" refused)
endforeach()
