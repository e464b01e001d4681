# The Debian package, built by CPack (make package): what it is, who keeps it, what it needs.
set(BOOKSHOP_MAINTAINER "Bookshop maintainers <maintainers@users.noreply.c-seed-2f221743.example>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bookshop)
set(CPACK_PACKAGE_VENDOR "Bookshop maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BOOKSHOP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary (CPACK_PACKAGE_DESCRIPTION_SUMMARY) first and this below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Keeps a book shop's stock: buy books, show them all a page at a time,
check whether a title is in stock, modify and delete records. It runs in a
640 x 480, 16-colour window with stroked-font menus and console dialogs, and
keeps the stock as fixed-size binary records in the file book in the current
directory. Started from the desktop menu, it keeps its stock in the user's
data directory.")
# Libraries from the binaries; the fonts the program reads at run time by name, and the
# system's editor, which bookshop-stock edit runs when no editor is set.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hershey-fonts-data, console-setup-linux, sensible-utils")

# Debian wants the copyright and the changelog beside the README; they belong to the package
# only, so they are added to its staging directory rather than to every install.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/add_debian_docs.cmake)
set(CPACK_BOOKSHOP_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# Staged as the one component every install rule is in, so that the package's install writes
# its own manifest and leaves make install's (install_manifest.txt) to make uninstall.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

include(CPack)
