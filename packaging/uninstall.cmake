# make uninstall (through packaging/install): removes every file the last install listed in its
# manifest, then the directories that install recorded as made by it, deepest first, each only
# when it is empty: anything someone else put there is kept, and so is every directory that was
# there before. The manifest holds paths without DESTDIR (the same DESTDIR as the install's is
# given); the record of directories holds whole paths.
if(NOT DEFINED MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: no install manifest at \"${MANIFEST}\"")
endif()
file(STRINGS "${MANIFEST}" installed_files)
foreach(listed ${installed_files})
  set(installed "$ENV{DESTDIR}${listed}")
  if(IS_SYMLINK "${installed}" OR EXISTS "${installed}")
    message(STATUS "Removing ${installed}")
    file(REMOVE "${installed}")
  endif()
endforeach()

if(DEFINED DIRECTORIES AND EXISTS "${DIRECTORIES}")
  file(STRINGS "${DIRECTORIES}" made_directories)
  # A directory sorts after its parent: in reverse order, children come first.
  list(SORT made_directories)
  list(REVERSE made_directories)
  foreach(made ${made_directories})
    if(IS_DIRECTORY "${made}" AND NOT IS_SYMLINK "${made}")
      # rmdir removes only an empty directory.
      execute_process(COMMAND rmdir "${made}" RESULT_VARIABLE not_empty OUTPUT_QUIET ERROR_QUIET)
      if(NOT not_empty)
        message(STATUS "Removing ${made}")
      endif()
    endif()
  endforeach()
  file(REMOVE "${DIRECTORIES}")
endif()
