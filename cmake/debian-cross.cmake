# What the Linux cross toolchain files share: Debian's cross compiler for the GNU triplet
# GLIMLIST_CROSS_TRIPLET, its sysroot /usr/<triplet> as the only place libraries, headers and
# packages are found, and qemu-user (GLIMLIST_QEMU) running what the build runs, with the
# target's libraries from that sysroot. The file that includes this one sets the triplet,
# CMAKE_SYSTEM_PROCESSOR, GLIMLIST_QEMU, the Debian architecture GLIMLIST_DEB_ARCH and, for
# a target this machine may run itself, GLIMLIST_NATIVE_ON and GLIMLIST_LOADER.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${GLIMLIST_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GLIMLIST_CROSS_TRIPLET}-g++)

set(GLIMLIST_CROSS_SYSROOT /usr/${GLIMLIST_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${GLIMLIST_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks only at the target's own .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${GLIMLIST_CROSS_SYSROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The binutils that read the target's binaries (the package's libc6 dependency).
set(CMAKE_OBJDUMP ${GLIMLIST_CROSS_TRIPLET}-objdump)

# What runs the target's programs: GLIMLIST_CROSS_RUNNER with the environment
# GLIMLIST_CROSS_RUNNER_ENV, which a test that starts glimlist hands on to it; the harness
# learns it as GLIMLIST_CROSS_RUNNER_KNOB (tests/e2e/harness.h). Normally qemu-user
# with the sysroot as QEMU_LD_PREFIX. For a target whose code this machine runs itself
# (GLIMLIST_NATIVE_ON, i386 on x86-64) it is the sysroot's own dynamic loader instead: under
# qemu-i386 7.2 every forked child of a program started through that loader hangs.
set(GLIMLIST_CROSS_LOADER ${GLIMLIST_CROSS_SYSROOT}/lib/${GLIMLIST_LOADER})
if(GLIMLIST_NATIVE_ON AND CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL GLIMLIST_NATIVE_ON AND GLIMLIST_LOADER)
  execute_process(COMMAND ${GLIMLIST_CROSS_LOADER} --help RESULT_VARIABLE _glimlist_native OUTPUT_QUIET ERROR_QUIET)
endif()
if(DEFINED _glimlist_native AND _glimlist_native EQUAL 0)
  set(GLIMLIST_CROSS_RUNNER ${GLIMLIST_CROSS_LOADER})
  set(GLIMLIST_CROSS_RUNNER_ENV LD_LIBRARY_PATH=${GLIMLIST_CROSS_SYSROOT}/lib)
  set(GLIMLIST_CROSS_RUNNER_KNOB GLIMLIST_LOADER)
else()
  find_program(GLIMLIST_QEMU_PROGRAM ${GLIMLIST_QEMU})
  if(GLIMLIST_QEMU_PROGRAM)
    set(GLIMLIST_CROSS_RUNNER ${GLIMLIST_QEMU_PROGRAM})
  else()
    set(GLIMLIST_CROSS_RUNNER ${GLIMLIST_QEMU})  # the tests say it is missing when they run
  endif()
  set(GLIMLIST_CROSS_RUNNER_ENV QEMU_LD_PREFIX=${GLIMLIST_CROSS_SYSROOT})
  set(GLIMLIST_CROSS_RUNNER_KNOB GLIMLIST_EMULATOR)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR env ${GLIMLIST_CROSS_RUNNER_ENV} ${GLIMLIST_CROSS_RUNNER})
