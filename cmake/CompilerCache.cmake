# Compiles through ccache when it is installed, so that a build in a fresh clone (CI, a second
# work tree) reuses what an earlier one compiled. Paths are hashed relative to the source folder
# and the build folder is left out of the hash, so two clones share one cache; the price is that
# the debug information of a reused object names the folders of the clone that compiled it.
# TESSAVO_CCACHE=OFF, or a launcher of one's own, turns it off.
option(TESSAVO_CCACHE "Compile through ccache when it is installed" ON)
find_program(TESSAVO_CCACHE_PROGRAM ccache)
if(TESSAVO_CCACHE AND TESSAVO_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${TESSAVO_CCACHE_PROGRAM}")
endif()
