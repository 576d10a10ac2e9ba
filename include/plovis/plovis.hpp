// Umbrella header: the whole library, the physics with the built-in data.
#pragma once

#include "element.hpp"
#include "physics.hpp"
#include "spectrum.hpp"
