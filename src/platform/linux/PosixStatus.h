#pragma once

// What the POSIX implementation of the file layer shares between its files.

#include <sys/stat.h>

#include "platform/FileSystem.h"

namespace tessavo::platform {

/// The portable form of what stat(2) reported.
FileStatus StatusOf(const struct stat& st);

}  // namespace tessavo::platform
