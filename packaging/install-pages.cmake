# Run by `cmake --install` and cpack: fills the installed folders into the manual pages and
# installs them and the changelog compressed (gzip -9n, as Debian's policy asks). It runs at
# install time because only then is the prefix known: `--prefix P` or cpack's /usr may differ
# from the CMAKE_INSTALL_PREFIX the build was configured with.
# Set by the caller: VELMORA_SOURCE_DIR, VELMORA_WORK_DIR, VELMORA_VERSION, VELMORA_PAGES (the
# pages of man/ this build installs), VELMORA_GZIP,
# VELMORA_LIBEXECDIR, VELMORA_DATADIR, VELMORA_MANDIR, VELMORA_DOCDIR (GNUInstallDirs' values).
foreach(dir LIBEXECDIR DATADIR MANDIR DOCDIR)
  if(IS_ABSOLUTE "${VELMORA_${dir}}")
    set(${dir} "${VELMORA_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${VELMORA_${dir}}")
  endif()
endforeach()
set(VERSION "${VELMORA_VERSION}")

# Writes FILE compressed into the install folder DEST (DESTDIR is honoured by file(INSTALL)).
function(velmora_install_gzipped file dest)
  execute_process(COMMAND "${VELMORA_GZIP}" -9nc "${file}" OUTPUT_FILE "${file}.gz"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
  file(INSTALL DESTINATION "${dest}" TYPE FILE FILES "${file}.gz")
endfunction()

file(MAKE_DIRECTORY "${VELMORA_WORK_DIR}")
foreach(page ${VELMORA_PAGES})
  configure_file("${VELMORA_SOURCE_DIR}/man/${page}" "${VELMORA_WORK_DIR}/${page}" @ONLY)
  string(REGEX MATCH "[0-9]$" section "${page}")
  velmora_install_gzipped("${VELMORA_WORK_DIR}/${page}" "${MANDIR}/man${section}")
endforeach()
configure_file("${VELMORA_SOURCE_DIR}/packaging/changelog" "${VELMORA_WORK_DIR}/changelog" COPYONLY)
velmora_install_gzipped("${VELMORA_WORK_DIR}/changelog" "${DOCDIR}")
