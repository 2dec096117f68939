# The distribution directory that setup is run from: setup.exe, readme.txt,
# the ODBC driver and the client library built here as kelodbc.dl_ and
# keldbc.dl_ (byte for byte), and the carried files, the ODBC core
# components, which come from elsewhere.

# kel_carried_files(<variable>): the names of the carried files that a
# carried directory must hold, each with its final underscore.
function(kel_carried_files variable)
  set(${variable}
    odbcad32.ex_ 12520437.cp_ 12520850.cp_ mscpxl32.dl_ ds16gt.dl_ ds32gt.dl_
    odbc16gt.dl_ odbc32.dl_ odbc32gt.dl_ odbccp32.cp_ odbccp32.dl_ odbccr32.dl_
    odbcint.dl_ odbctrac.dl_ odbcinst.cn_ odbcinst.hl_ msvcrt40.dl_
    PARENT_SCOPE)
endfunction()

# kel_add_distribution(<target> <output directory> <carried directory>)
# Adds <target>, built with ALL, which empties <output directory> and
# assembles the distribution there. Building it fails when a carried file
# is missing.
function(kel_add_distribution target output carried)
  kel_carried_files(names)
  set(inputs)
  foreach(name IN LISTS names)
    list(APPEND inputs ${carried}/${name})
  endforeach()
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/assemble_distribution.cmake)
  set(readme ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/readme.txt)
  add_custom_command(OUTPUT ${output}/setup.exe
    COMMAND ${CMAKE_COMMAND}
      -DSETUP=$<TARGET_FILE:setup>
      -DKELDBC=$<TARGET_FILE:keldbc>
      -DKELODBC=$<TARGET_FILE:kelodbc>
      -DREADME=${readme}
      -DCARRIED=${carried}
      "-DCARRIED_FILES=${names}"
      -DOUTPUT=${output}
      -P ${script}
    DEPENDS setup keldbc kelodbc ${inputs} ${readme} ${script}
    COMMENT "Assembling the distribution directory ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output}/setup.exe)
endfunction()
