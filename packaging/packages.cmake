# Debian packages from the install components: `cpack -G DEB` (or the
# target kel_packages) in a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# writes them into packages/ of the build tree.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KEL developers")
set(CPACK_PACKAGE_CONTACT "KEL developers <developers@kel.invalid>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs' dependency on keldbc comes from the component's; dpkg-shlibdeps
# only has to find the library in the build tree.
get_target_property(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS keldbc BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# kel_deb_scripts(<package> <file>...): maintainer scripts (and the list of
# conffiles) from debian/<package>/<file>.in, configured with this build's
# paths.
function(kel_deb_scripts package)
  set(scripts)
  foreach(script IN LISTS ARGN)
    set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    if(NOT script STREQUAL "conffiles")
      list(APPEND mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    endif()
    configure_file(debian/${package}/${script}.in debian/${package}/${script} @ONLY
      FILE_PERMISSIONS ${mode})
    list(APPEND scripts ${CMAKE_CURRENT_BINARY_DIR}/debian/${package}/${script})
  endforeach()
  string(TOUPPER ${package} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${scripts} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_STRICT_PERMISSION TRUE PARENT_SCOPE)
endfunction()

# kel_deb_package(<package> <section> <summary> <description>): names the
# component's package and describes it.
macro(kel_deb_package package section summary description)
  string(TOUPPER ${package} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section})
  set(CPACK_COMPONENT_${upper}_DESCRIPTION "${summary}\n${description}")
  list(APPEND CPACK_COMPONENTS_ALL ${package})
endmacro()

set(CPACK_COMPONENTS_ALL)
kel_deb_package(${KEL_PACKAGE_LIBRARY} libs
  "client library for KEL SQL Server databases"
  "keldbc is a flat C interface (KelDBC_Connect, KelDBC_ExecDirect,\nKelDBC_GetValue, ...) over the request/reply protocol of KEL SQL Server\non TCP, with errors reported as SQLSTATEs.")
# The library's links are refreshed by dpkg's ldconfig trigger. (CPack also
# writes postinst and postrm scripts that call ldconfig for a library under
# /usr/lib: redundant, and harmless.)
configure_file(debian/libkeldbc/triggers debian/libkeldbc/triggers COPYONLY)
set(CPACK_DEBIAN_LIBKELDBC${PROJECT_VERSION_MAJOR}_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_BINARY_DIR}/debian/libkeldbc/triggers)
kel_deb_package(${KEL_PACKAGE_DEVELOPMENT} libdevel
  "client library for KEL SQL Server databases - development files"
  "The header keldbc.h, the link to the shared library, a pkg-config file\n(keldbc) and a CMake package (find_package(keldbc CONFIG), target\nkeldbc::keldbc) for programs that use keldbc.")
set(CPACK_COMPONENT_LIBKELDBC-DEV_DEPENDS ${KEL_PACKAGE_LIBRARY})

if(TARGET kelodbc)
  kel_deb_package(${KEL_PACKAGE_DRIVER} database
    "ODBC driver for KEL SQL Server databases"
    "The driver reaches KEL SQL Server through keldbc. It registers itself\nwith unixODBC as the driver KEL on installation and takes the\nregistration back on removal.")
  set(CPACK_COMPONENT_ODBC-KEL_DEPENDS ${KEL_PACKAGE_LIBRARY})
  set(CPACK_DEBIAN_ODBC-KEL_PACKAGE_DEPENDS "odbcinst")
  set(KEL_DRIVER_TEMPLATE ${CMAKE_INSTALL_PREFIX}/${KEL_DRIVER_TEMPLATE_DIR}/odbcinst.ini)
  kel_deb_scripts(${KEL_PACKAGE_DRIVER} postinst prerm)
endif()

if(TARGET kelserver)
  kel_deb_package(${KEL_PACKAGE_SERVER} database
    "KEL SQL Server, the reference server over SQLite"
    "kelserver keeps its databases as SQLite files in /var/lib/kelserver and\nserves KEL SQL Server clients over TCP, as the systemd service\nkelserver.service under an account of its own. Users are added with\n'kelserver user set'.")
  set(CPACK_DEBIAN_KELSERVER_PACKAGE_DEPENDS "adduser")
  kel_deb_scripts(${KEL_PACKAGE_SERVER} postinst prerm postrm conffiles)
endif()

if(TARGET kelsql)
  kel_deb_package(${KEL_PACKAGE_SHELL} database
    "command-line SQL client for KEL SQL Server"
    "kelsql runs SQL on a KEL SQL Server through keldbc, interactively with\nline editing or from scripts, and prints results as tables, CSV or TSV.")
  set(CPACK_COMPONENT_KELSQL_DEPENDS ${KEL_PACKAGE_LIBRARY})
endif()

include(CPack)

add_custom_target(kel_packages
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Building the Debian packages into ${CMAKE_BINARY_DIR}/packages"
  VERBATIM)
add_dependencies(kel_packages keldbc kel_compressed_docs)
foreach(target IN ITEMS kelodbc kelserver kelsql)
  if(TARGET ${target})
    add_dependencies(kel_packages ${target})
  endif()
endforeach()
