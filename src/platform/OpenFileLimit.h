#pragma once

// How many files this process may hold open at once.

#include <cstddef>
#include <optional>

namespace tessavo::platform {

/// The number of files this process may hold open at once, after its own limit was raised
/// towards what the system allows (once, on the first call: up to 65536 where the limit can be
/// raised). Nothing when the system does not tell.
std::optional<std::size_t> OpenFileLimit();

}  // namespace tessavo::platform
