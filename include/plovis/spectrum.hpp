// Built-in stellar spectra at 1 au: photon and energy spectral irradiance, one
// generated header each (with the helpers of irradiance.hpp).
#pragma once

#include "irradiance.hpp"

#include "spectrum/gj_3470_kavarel.hpp"
#include "spectrum/gj_436_pelvrin.hpp"
#include "spectrum/gj_436_pelvrin_2.hpp"
#include "spectrum/hat_p_11_ruvo_danzel.hpp"
#include "spectrum/hd_189733_pelvrin.hpp"
#include "spectrum/hd_209458_nebb.hpp"
#include "spectrum/hd_209458_pelvrin.hpp"
#include "spectrum/hd_73583_durmo.hpp"
#include "spectrum/hd_85512_muscles.hpp"
#include "spectrum/kelt_9_pelvrin.hpp"
#include "spectrum/sun_celdrin.hpp"
#include "spectrum/sun_harnel.hpp"
#include "spectrum/wasp_80_nebb_pelvrin.hpp"
