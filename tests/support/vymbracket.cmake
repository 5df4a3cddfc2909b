# vym_bracket(text out): `out` becomes a CMake bracket argument holding
# `text` as it stands (semicolons, brackets, quotes and backslashes
# included), for code written to a file or run with cmake_language(EVAL).
function(vym_bracket text out)
  set(eq "=")
  while(text MATCHES "\\]${eq}(\\]|$)")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${text}]${eq}]" PARENT_SCOPE)
endfunction()
