# sorvanel_install_gzipped(FILE DESTINATION dir [RENAME name]): installs FILE as
# dir/name.gz, compressed at build time by gzip -9n, as Debian keeps manual pages and
# the larger files of /usr/share/doc. -n leaves out the name and time stamp, so that
# every build gives the same bytes.
find_program(SORVANEL_GZIP gzip REQUIRED)

function(sorvanel_install_gzipped file)
  cmake_parse_arguments(G "" "DESTINATION;RENAME" "" ${ARGN})
  if(NOT G_DESTINATION)
    message(FATAL_ERROR "sorvanel_install_gzipped(${file}) needs a DESTINATION")
  endif()
  get_filename_component(source "${file}" ABSOLUTE)
  set(name "${G_RENAME}")
  if(NOT name)
    get_filename_component(name "${file}" NAME)
  endif()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/gzipped/${G_DESTINATION}/${name}.gz")
  get_filename_component(folder "${output}" DIRECTORY)
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh "${SORVANEL_GZIP}" "${source}" "${output}"
    DEPENDS "${source}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  # One target per file, named after where it goes, so that two files of one name in
  # different folders do not clash.
  string(MAKE_C_IDENTIFIER "gzip_${G_DESTINATION}_${name}" target)
  add_custom_target(${target} ALL DEPENDS "${output}")
  install(FILES "${output}" DESTINATION "${G_DESTINATION}")
endfunction()
