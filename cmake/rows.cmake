# The tables of the build files are lists of rows "a|b|c", one column per
# field; brenvik_row(ROW NAME...) sets a variable of each NAME to its column
# (missing columns empty). Included by the project and by the scripts run
# with cmake -P.
function(brenvik_row row)
  string(REPLACE "|" ";" fields "${row}")
  list(LENGTH fields count)
  set(index 0)
  foreach(name IN LISTS ARGN)
    set(value "")
    if(index LESS count)
      list(GET fields ${index} value)
    endif()
    set(${name} "${value}" PARENT_SCOPE)
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()
