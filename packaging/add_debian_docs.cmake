# Run by CPack before the package is made: puts Debian's copyright and changelog files into it.
set(doc_dir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/bookshop")
file(MAKE_DIRECTORY "${doc_dir}")
file(COPY_FILE "${CPACK_BOOKSHOP_PACKAGING_DIR}/copyright" "${doc_dir}/copyright")
# -n: no name or time stamp in the archive, so that a rebuild gives the same bytes.
execute_process(COMMAND gzip -9 -n -c "${CPACK_BOOKSHOP_PACKAGING_DIR}/changelog"
                OUTPUT_FILE "${doc_dir}/changelog.gz"
                COMMAND_ERROR_IS_FATAL ANY)
