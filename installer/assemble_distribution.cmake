# Assembles a distribution directory; run by kel_add_distribution as
#   cmake -DSETUP=<setup.exe> -DKELDBC=<keldbc.dll> -DKELODBC=<kelodbc.dll>
#         -DREADME=<readme.txt>
#         -DCARRIED=<directory> -DCARRIED_FILES=<names> -DOUTPUT=<directory>
#         -P assemble_distribution.cmake
# OUTPUT is emptied first, so no file of an earlier assembly stays behind.

set(missing)
foreach(name IN LISTS CARRIED_FILES)
  if(NOT EXISTS "${CARRIED}/${name}")
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  list(JOIN missing " " missing)
  message(FATAL_ERROR "${CARRIED} lacks carried files: ${missing}")
endif()

file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
foreach(name IN LISTS CARRIED_FILES)
  file(COPY_FILE "${CARRIED}/${name}" "${OUTPUT}/${name}")
endforeach()
file(COPY_FILE "${KELDBC}" "${OUTPUT}/keldbc.dl_")
file(COPY_FILE "${KELODBC}" "${OUTPUT}/kelodbc.dl_")
# Windows' own editors expect CRLF line ends.
configure_file("${README}" "${OUTPUT}/readme.txt" @ONLY NEWLINE_STYLE CRLF)
# setup.exe last: it is the output that tells the build the directory is done.
file(COPY_FILE "${SETUP}" "${OUTPUT}/setup.exe")
