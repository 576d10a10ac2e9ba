// Boltzmann and Saha populations and the non-LTE rate-equation step.
#pragma once

#include "population/boltzmann_distribution.hpp"
#include "population/saha_ionization_equation.hpp"
#include "population/balance_equation.hpp"
