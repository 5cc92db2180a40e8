# One target that carries what every target of the project shares: the language standard, the
# warnings, the Qt defines and the sanitizers chosen at configure time.
add_library(tessavo_common INTERFACE)
target_compile_features(tessavo_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(tessavo_common INTERFACE -Wall -Wextra -Wpedantic)
option(TESSAVO_WERROR "Treat compiler warnings as errors" OFF)
if(TESSAVO_WERROR)
  target_compile_options(tessavo_common INTERFACE -Werror)
endif()
target_compile_definitions(tessavo_common INTERFACE
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  QT_NO_KEYWORDS
  TESSAVO_VERSION="${PROJECT_VERSION}")

if(TESSAVO_SANITIZE AND WIN32)
  message(FATAL_ERROR "TESSAVO_SANITIZE: the sanitizers are not available in the Windows build")
elseif(TESSAVO_SANITIZE)
  target_compile_options(tessavo_common INTERFACE
    -fsanitize=${TESSAVO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(tessavo_common INTERFACE -fsanitize=${TESSAVO_SANITIZE})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()
