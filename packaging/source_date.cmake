# The one date of a build, for everything dated in it (the manual pages, the metainfo's
# release): SOURCE_DATE_EPOCH when it is set (debhelper sets it from debian/changelog),
# else the date of debian/changelog's first entry. A rebuild on another day is the same.
set(BOOKSHOP_CHANGELOG ${PROJECT_SOURCE_DIR}/debian/changelog)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(BOOKSHOP_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BOOKSHOP_CHANGELOG})
  file(STRINGS ${BOOKSHOP_CHANGELOG} changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
  if(NOT changelog_trailer MATCHES "  ([A-Z][a-z][a-z], .*)$")
    message(FATAL_ERROR "debian/changelog: no date in its first entry's last line")
  endif()
  execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s
                  OUTPUT_VARIABLE BOOKSHOP_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
# string(TIMESTAMP) reads it from the environment.
set(ENV{SOURCE_DATE_EPOCH} ${BOOKSHOP_SOURCE_DATE_EPOCH})
string(TIMESTAMP BOOKSHOP_RELEASE_DATE "%Y-%m-%d" UTC)
