// Umbrella header: the whole library.
#pragma once

#include "check.hpp"
#include "math.hpp"
#include "types.hpp"
