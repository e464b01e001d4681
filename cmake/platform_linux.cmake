# Linux: the packaged fonts read with libhersheyfont and zlib, PNG files written with libpng,
# the window made with SDL2, a rewritten file's access list and extended attributes carried
# over with libacl and libattr; and all that only this platform builds.
set(BOOKSHOP_WINDOW sdl)

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(ACL REQUIRED IMPORTED_TARGET libacl)
pkg_check_modules(ATTR REQUIRED IMPORTED_TARGET libattr)
find_library(HERSHEYFONT_LIBRARY NAMES hersheyfont REQUIRED)

add_library(bookshop_font_libraries INTERFACE)
target_link_libraries(bookshop_font_libraries INTERFACE ${HERSHEYFONT_LIBRARY} PkgConfig::ZLIB)
add_library(bookshop_png_libraries INTERFACE)
target_link_libraries(bookshop_png_libraries INTERFACE PkgConfig::PNG PkgConfig::ZLIB)
add_library(bookshop_file_libraries INTERFACE)
target_link_libraries(bookshop_file_libraries INTERFACE PkgConfig::ACL PkgConfig::ATTR)
add_library(bookshop_window_libraries INTERFACE)
# bookshop_window_icon (desktop/) is the window's icon, drawn by make_icon at build time.
target_link_libraries(bookshop_window_libraries INTERFACE PkgConfig::SDL2 bookshop_window_icon)

# The stock tool, the desktop entry and icons, the manual pages, the tests and benchmarks.
set(BOOKSHOP_PLATFORM_FOLDERS stock_tool desktop man tests)
if(BOOKSHOP_BENCHMARKS AND NOT BOOKSHOP_SANITIZE)
  list(APPEND BOOKSHOP_PLATFORM_FOLDERS bench)
endif()
