# Makes the release's source tarball from the committed tree, as packagers point their Source0,
# source= or watch file at it: NAME.tar.gz of HEAD with every file under NAME/, and
# NAME.tar.gz.sha256 beside it (sha256sum -c reads it). The same commit gives the same bytes: git takes every file's
# time from the commit, and the modes, line ends and gzip header are fixed here rather than left to
# the user's git configuration. Uncommitted changes are not in it.
# Usage: cmake -DSOURCE_DIR=... -DNAME=orvanta-clock-1.0.0 -DOUTPUT_DIR=... -P SourceTarball.cmake
find_program(GIT git REQUIRED)
find_program(GZIP gzip REQUIRED)
set(tarball ${OUTPUT_DIR}/${NAME}.tar.gz)
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
if(changes)
    message(WARNING
        "The source tarball holds the last commit; these changes are not in it:\n${changes}")
endif()
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(
    COMMAND ${GIT} -C ${SOURCE_DIR} -c tar.umask=022 -c core.autocrlf=false
            archive --format=tar --prefix=${NAME}/ HEAD
    COMMAND ${GZIP} -9 --no-name
    OUTPUT_FILE ${tarball}.part
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${tarball}.part ${tarball})
file(SHA256 ${tarball} checksum)
file(WRITE ${tarball}.sha256 "${checksum}  ${NAME}.tar.gz\n")
message(STATUS "Source tarball: ${tarball}")
