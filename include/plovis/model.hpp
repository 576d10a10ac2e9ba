// The model of an element's non-LTE populations in a star's light: the rates of
// every channel and the step of the populations, over any element's ion data,
// and the built-in elements.
#pragma once

#include "model/exponential_integral.hpp"
#include "model/channels.hpp"
#include "model/fits.hpp"
#include "model/rates.hpp"
#include "model/builtin.hpp"
#include "model/h.hpp"
#include "model/c.hpp"
#include "model/n.hpp"
#include "model/o.hpp"
#include "model/mg.hpp"
#include "model/fe.hpp"
