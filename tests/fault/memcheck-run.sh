#!/bin/sh
# Runs MEMCHECK_PROGRAM with the arguments under valgrind's memcheck; any memory error makes
# the exit code 99, which no glimlist run gives. For the end-to-end harness, as GLIMLIST_BIN.
exec valgrind --tool=memcheck --quiet --error-exitcode=99 --track-origins=yes --leak-check=no \
  "${MEMCHECK_PROGRAM:?the program to run}" "$@"
