# The release key's shape, checked when the build is configured: Base64 of the
# two-line minisign public-key text. That text is 112 bytes (152 characters)
# when the key id has all 16 hex digits, and shorter when minisign left out
# its leading zeros (148 characters for a key id that begins with a zero byte,
# 132 for a one-digit id).
# The program reads the key itself; this only stops a mistyped option early.
function(quorvalex_check_release_key key)
  string(LENGTH "${key}" length)
  math(EXPR rest "${length} % 4")
  if(length LESS 132 OR length GREATER 152 OR NOT rest EQUAL 0 OR NOT key MATCHES "^[A-Za-z0-9+/]+=?=?$")
    message(FATAL_ERROR "QUORVALEX_RELEASE_KEY must be the Base64 of the minisign public-key file "
                        "(at most 152 characters), got ${length} characters")
  endif()
endfunction()
