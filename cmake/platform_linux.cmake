# Linux: the packaged fonts read with libhersheyfont and zlib, PNG files written with libpng,
# the window made with SDL2, the terminal's description read with ncurses' tinfo, a rewritten
# file's access list and extended attributes carried over with libacl and libattr; and all
# that only this platform builds.
set(BOOKSHOP_WINDOW sdl)
# The terminal display (screen/display/CMakeLists.txt).
set(BOOKSHOP_TERMINAL_DISPLAY ON)
# The window is a module the program loads when it opens one (screen/display/CMakeLists.txt):
# what it links must be built to go into a shared object.
set(BOOKSHOP_WINDOW_MODULE bookshop-window-sdl)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(ACL REQUIRED IMPORTED_TARGET libacl)
pkg_check_modules(ATTR REQUIRED IMPORTED_TARGET libattr)
pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)
find_library(HERSHEYFONT_LIBRARY NAMES hersheyfont REQUIRED)

add_library(bookshop_font_libraries INTERFACE)
target_link_libraries(bookshop_font_libraries INTERFACE ${HERSHEYFONT_LIBRARY} PkgConfig::ZLIB)
add_library(bookshop_png_libraries INTERFACE)
target_link_libraries(bookshop_png_libraries INTERFACE PkgConfig::PNG PkgConfig::ZLIB)
add_library(bookshop_file_libraries INTERFACE)
target_link_libraries(bookshop_file_libraries INTERFACE PkgConfig::ACL PkgConfig::ATTR)
find_package(Threads REQUIRED)
add_library(bookshop_thread_libraries INTERFACE)
target_link_libraries(bookshop_thread_libraries INTERFACE Threads::Threads)
add_library(bookshop_terminal_libraries INTERFACE)
target_link_libraries(bookshop_terminal_libraries INTERFACE PkgConfig::TINFO)
add_library(bookshop_window_libraries INTERFACE)
# bookshop_window_icon (desktop/) is the window's icon, drawn by make_icon at build time.
target_link_libraries(bookshop_window_libraries INTERFACE PkgConfig::SDL2 bookshop_window_icon)

# The stock tool and the desktop entry and icons always; the manual pages, the tests and the
# benchmarks as BOOKSHOP_MANUAL, BOOKSHOP_TESTS and BOOKSHOP_BENCHMARKS say (AUTO: where their
# tools are installed, so that building the programs to run them needs none of those tools).
set(BOOKSHOP_PLATFORM_FOLDERS stock_tool desktop)

# Whether the part `setting` names is built: ON and OFF as said; AUTO when `found` is true.
function(bookshop_part_wanted setting found result)
  if(${setting} STREQUAL AUTO)
    set(${result} ${found} PARENT_SCOPE)
  elseif(${setting})
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

find_program(SCDOC scdoc)
bookshop_part_wanted(BOOKSHOP_MANUAL "${SCDOC}" manual_wanted)
find_package(GTest QUIET)
bookshop_part_wanted(BOOKSHOP_TESTS "${GTest_FOUND}" tests_wanted)
find_package(benchmark QUIET)
find_package(SQLite3 QUIET)
if(benchmark_FOUND AND SQLite3_FOUND)
  set(benchmark_tools TRUE)
endif()
bookshop_part_wanted(BOOKSHOP_BENCHMARKS "${benchmark_tools}" benchmarks_wanted)

if(manual_wanted)
  list(APPEND BOOKSHOP_PLATFORM_FOLDERS man)
endif()
if(tests_wanted)
  list(APPEND BOOKSHOP_PLATFORM_FOLDERS tests)
endif()
# The sanitized build's figures would measure the sanitizers.
if(benchmarks_wanted AND NOT BOOKSHOP_SANITIZE)
  list(APPEND BOOKSHOP_PLATFORM_FOLDERS bench)
endif()
message(STATUS "Building, besides the programs: ${BOOKSHOP_PLATFORM_FOLDERS}")
