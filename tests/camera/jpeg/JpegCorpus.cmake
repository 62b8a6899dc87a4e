# jpeg_add_corpus_target(<target> <out-dir> [BENCH]): a target that makes the JPEG decoder's
# test corpus (or, with BENCH, the benchmark frames) in <out-dir> at build time, with the
# host's C++ compiler for the picture tool and the machine's cjpeg and djpeg.
set(JPEG_CORPUS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/corpus/make-corpus.sh)
set(JPEG_CORPUS_TOOL ${CMAKE_CURRENT_LIST_DIR}/corpus/JpegCorpusTool.cpp)

function(jpeg_add_corpus_target target outDir)
  cmake_parse_arguments(C "BENCH" "" "" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    find_program(VELTRIX_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
    set(hostCxx ${VELTRIX_HOST_CXX})
  else()
    set(hostCxx ${CMAKE_CXX_COMPILER})
  endif()
  if(C_BENCH)
    set(stamp ${outDir}/frames.stamp)
    set(what bench)
  else()
    set(stamp ${outDir}/corpus.stamp)
    set(what tests)
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E env HOST_CXX=${hostCxx}
            bash ${JPEG_CORPUS_SCRIPT} ${JPEG_CORPUS_TOOL} ${outDir} ${what}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${JPEG_CORPUS_SCRIPT} ${JPEG_CORPUS_TOOL}
    COMMENT "Making JPEG ${what} files in ${outDir} with cjpeg and djpeg"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${stamp})
endfunction()
