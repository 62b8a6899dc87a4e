# The MJPG decoder's sources and the one way to build them into a static library, shared by
# the program's cross build and the native build (camera/jpeg/native).
set(CAMERA_JPEG_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CAMERA_JPEG_SOURCES
  ${CAMERA_JPEG_DIR}/JpegCpu.cpp
  ${CAMERA_JPEG_DIR}/JpegDecoder.cpp
  ${CAMERA_JPEG_DIR}/JpegHuffman.cpp
  ${CAMERA_JPEG_DIR}/JpegKernelsAvx2.cpp
  ${CAMERA_JPEG_DIR}/JpegKernelsScalar.cpp
  ${CAMERA_JPEG_DIR}/JpegKernelsSse2.cpp
  ${CAMERA_JPEG_DIR}/JpegLossless.cpp
  ${CAMERA_JPEG_DIR}/JpegMarkers.cpp
  ${CAMERA_JPEG_DIR}/JpegProgressive.cpp
  ${CAMERA_JPEG_DIR}/JpegRows.cpp
  ${CAMERA_JPEG_DIR}/JpegScans.cpp
  ${CAMERA_JPEG_DIR}/JpegSequential.cpp)

# camera_jpeg_add_library(<target>): the decoder as a static library. Every file builds with
# the same flags: the SSE2 and AVX2 kernels carry their instruction sets in function target
# attributes, the rest runs on any processor of the family, and the kernels are chosen at
# run time from the processor's feature flags.
function(camera_jpeg_add_library target)
  add_library(${target} STATIC ${CAMERA_JPEG_SOURCES})
  target_include_directories(${target} PUBLIC ${CAMERA_JPEG_DIR}/include PRIVATE ${CAMERA_JPEG_DIR})
  target_compile_features(${target} PUBLIC cxx_std_17)
endfunction()
