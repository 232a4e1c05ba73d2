# Read by cpack for each package it makes: the source package (make package_source) holds the tree
# as it is, so the Debian package's install prefix stays out of it. Release tarballs come from
# the dist target, which makes the same bytes from the same commit; this one carries the files'
# own times.
if(CPACK_INSTALLED_DIRECTORIES)
    set(CPACK_PACKAGING_INSTALL_PREFIX "")
endif()
