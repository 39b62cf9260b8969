# The hardening a distribution expects of a binary it ships, for every
# target of the build.  Off in the sanitizer and fuzz builds: fortified
# string functions and stack canaries there only hide or duplicate what
# the sanitizers check, and cost the fuzzer speed.
#
# ELF hosts (Linux):          checked by hardening-check in tests/package
#   _FORTIFY_SOURCE=2         checked variants of the libc calls whose
#                             buffer size the compiler knows; needs -O
#   -fstack-protector-strong  canaries in functions with local arrays
#   -fstack-clash-protection  stack growth probed a page at a time
#   PIE                       the executable loads at a random address
#   -z relro -z now           relocations resolved at start, then read-only
#   -fcf-protection           CET branch and return marks (x86 only)
# Windows (PE):               checked by check_exe.sh in tests/package
#   --dynamicbase, --high-entropy-va   ASLR, over the whole 64-bit space
#   --nxcompat                DEP: data pages never execute
option(ZEVERIVE_HARDENING "Build with the hardening flags of a shipped binary" ON)
if(NOT ZEVERIVE_HARDENING)
    return()
endif()
if(ZEVERIVE_FUZZ)
    message(STATUS "hardening: left out of the fuzz build")
    return()
endif()

if(WIN32)
    add_link_options(LINKER:--dynamicbase,--high-entropy-va,--nxcompat)
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# The compile flags are checked against the C++ compiler and given to C++
# code only; the one C file is the fault tests' preloaded shim, never shipped.
function(zeverive_harden_if_supported flag)
    string(MAKE_C_IDENTIFIER "zeverive_has${flag}" result)
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
        add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
    else()
        message(STATUS "hardening: ${CMAKE_CXX_COMPILER_ID} has no ${flag}")
    endif()
endfunction()

# -U first: some compilers define their own level, and a redefinition warns.
add_compile_options(
    "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:Release,RelWithDebInfo,MinSizeRel>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
zeverive_harden_if_supported(-fstack-protector-strong)
zeverive_harden_if_supported(-fstack-clash-protection)
zeverive_harden_if_supported(-fcf-protection)

# -fPIE for the static libraries too, not the -fPIC that
# POSITION_INDEPENDENT_CODE would give them: they only ever go into an
# executable, and -fPIC code may not inline its own exported functions.
check_cxx_compiler_flag(-fPIE zeverive_has_fpie)
check_linker_flag(CXX -pie zeverive_has_pie)
if(zeverive_has_fpie AND zeverive_has_pie)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fPIE>)
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)
else()
    message(STATUS "hardening: the toolchain can't make a position-independent executable")
endif()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" zeverive_has_bind_now)
if(zeverive_has_bind_now)
    add_link_options(LINKER:-z,relro,-z,now)
else()
    message(STATUS "hardening: the linker has no -z relro -z now")
endif()
