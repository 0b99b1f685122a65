# What Debian asks of every package beside the program: a machine-readable
# copyright file, the package's changelog and a manual page, the last two
# compressed the way dpkg's own tools do it.
set(resources ${PROJECT_SOURCE_DIR}/resources)
set(docs ${PROJECT_BINARY_DIR}/debian-docs)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

# gzip -n leaves out the name and time stamp, so the same source gives the same bytes.
function(duel_gzip source compressed)
    execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${compressed} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The copyright file carries the licence from LICENSE itself, so the two cannot drift apart.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${license}")
set(DUEL_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" body_start)
string(SUBSTRING "${license}" ${body_start} -1 body)
string(STRIP "${body}" body)
string(REPLACE "\n\n" "\n.\n" body "${body}")
string(REPLACE "\n" "\n " body "${body}")
set(DUEL_LICENSE_TEXT " ${body}")
configure_file(${resources}/copyright.in ${docs}/copyright @ONLY)
install(FILES ${docs}/copyright DESTINATION ${doc_dir})

# A new version needs its own changelog entry before it can be packaged.
file(STRINGS ${resources}/changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^${CPACK_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "resources/changelog starts with \"${newest_entry}\", not an entry for ${PROJECT_VERSION}")
endif()
configure_file(${resources}/changelog ${docs}/changelog COPYONLY)
duel_gzip(${docs}/changelog ${docs}/changelog.gz)
install(FILES ${docs}/changelog.gz DESTINATION ${doc_dir})

configure_file(${resources}/duel.6 ${docs}/duel.6 @ONLY)
duel_gzip(${docs}/duel.6 ${docs}/duel.6.gz)
install(FILES ${docs}/duel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
