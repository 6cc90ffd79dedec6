# The fuzz build: clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer on all code
# of the build, the platform layer and the program's code included, so that the fuzzer sees their
# coverage and the sanitizers their faults. UndefinedBehaviorSanitizer does not recover: its first
# report ends the run. Included by the top-level CMakeLists.txt before any target is made.

set(_gdq_fuzz_configure
    "CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGDQ_BUILD_FUZZ=ON -DGDQ_BUILD_TESTS=OFF")
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "GDQ_BUILD_FUZZ needs clang with libFuzzer; this build directory uses "
                      "${CMAKE_CXX_COMPILER_ID} (${CMAKE_CXX_COMPILER}). Configure a new build directory with:\n"
                      "  ${_gdq_fuzz_configure}\n"
                      "or run scripts/fuzz-smoke.sh, which does so.")
endif()

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer,address,undefined")
set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=fuzzer,address,undefined")
check_cxx_source_compiles(
  "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }"
  GDQ_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT GDQ_HAVE_LIBFUZZER)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} cannot link a libFuzzer target with AddressSanitizer and "
                      "UndefinedBehaviorSanitizer. On Debian 12 install clang and its runtime libraries: "
                      "apt-get install clang libclang-rt-14-dev")
endif()

set(GDQ_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${GDQ_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer
                    # The warning flags of the build are the GNU compiler's; clang knows most of them.
                    -Wno-unknown-warning-option)
add_link_options(-fsanitize=${GDQ_SANITIZERS} -fno-sanitize-recover=all)
