# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE). The Python package's directory
# is settled when the build is configured, for the install prefix of that time; a Debian package
# installs in /usr, where Debian's own Python packages are in another directory. Rather than a
# package that puts the module apart from them, cpack stops and says how to configure.
# cpack reads this file under old policies: list(FIND) rather than IN_LIST.
list(FIND CPACK_COMPONENTS_ALL python pythonComponent)
if(CPACK_GENERATOR STREQUAL "DEB" AND pythonComponent GREATER -1
   AND NOT CPACK_SEPFLASH_PYTHON_INSTALL_DIR STREQUAL CPACK_SEPFLASH_PYTHON_PACKAGE_DIR)
  message(FATAL_ERROR
    "python3-sepflash would put the Python package in "
    "${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SEPFLASH_PYTHON_INSTALL_DIR}, apart from "
    "Debian's Python packages: configure the build with "
    "-DSEPFLASH_PYTHON_INSTALL_DIR=${CPACK_SEPFLASH_PYTHON_PACKAGE_DIR}")
endif()
