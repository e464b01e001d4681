# Run by CPack before the package is made: puts Debian's copyright and changelog files into it,
# and compresses the README there, as Debian keeps documentation.
set(doc_dir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/bookshop")
file(MAKE_DIRECTORY "${doc_dir}")
file(COPY_FILE "${CPACK_BOOKSHOP_PACKAGING_DIR}/copyright" "${doc_dir}/copyright")
# -n: no name or time stamp in the archive, so that a rebuild gives the same bytes. The package
# has a Debian revision, so its changelog is Debian's own: changelog.Debian.
execute_process(COMMAND gzip -9 -n -c "${CPACK_BOOKSHOP_PACKAGING_DIR}/changelog"
                OUTPUT_FILE "${doc_dir}/changelog.Debian.gz"
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9 -n -f "${doc_dir}/README.md" COMMAND_ERROR_IS_FATAL ANY)
# Lintian's word on what this package cannot do otherwise.
set(overrides_dir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides_dir}")
file(COPY_FILE "${CPACK_BOOKSHOP_PACKAGING_DIR}/lintian-overrides" "${overrides_dir}/bookshop")
