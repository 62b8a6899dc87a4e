# ImageMagick draws the icons and pictures the build authors. On Windows only `magick`
# is looked for: `convert` there is the system's file-system converter.
if(CMAKE_HOST_WIN32)
  find_program(VELTRIX_CONVERT NAMES magick REQUIRED)
else()
  find_program(VELTRIX_CONVERT NAMES convert magick REQUIRED)
endif()
