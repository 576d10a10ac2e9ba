// Transition rates between the terms of an ion and between the ions of an
// element: collisional excitation, de-excitation and ionisation, spontaneous
// emission, photoexcitation, photoionisation and recombination.
//
// Term-by-term matrices are indexed [initial term][final term]: upward rates in
// the upper triangle, downward rates in the lower, zero diagonal. Per-ion rate
// lists between ions hold, in entry z, the rates between the terms of ion z and
// the first term of ion z + 1; the entry of the last ion is empty.
//
// Every function checks the sizes of its arguments once at entry and throws
// std::invalid_argument before any work if one is too small, or if a
// temperature is not positive and finite or an electron density not
// non-negative and finite. Every table and spectrum that a rate interpolates
// or integrates (collision strengths, ionisation cross sections and speed
// distributions, photoionisation cross sections, spectra) is checked by
// check::table: abscissae positive and finite, ordinates non-negative and
// finite; each is read by ascending abscissa whatever its stored order, and
// one that ascends is read as it stands. The photo-rates refuse optical
// depths that are negative or not finite, the collisional ionisation lower
// velocity limits that are negative or NaN; the recombination functions refuse
// temperatures below the range of the ionisation balance (lte.hpp). The
// larger forms transform their tables (logarithms of collision strengths, cross
// sections and spectra) once per call and evaluate every point, ion and pair
// from them; the values are those of the single-pair and single-term forms, bit
// for bit.
//
// Each per-point form has a form into storage from the caller as well: the
// same arguments and one more, a storage callback (plovis/storage.hpp), which
// it calls once, after its checks and before it writes, with the shape of the
// result, and which returns the buffers of the X Z entries: entry x Z + z
// receives the result of ion z at point x (Z the number of ions), laid out as
// the returning form's entry [x][z] (matrices column-major). The returning
// form is this form into its own lists (storage::into).
#pragma once

#include "transition/common.hpp"
#include "transition/collisional_excitation.hpp"
#include "transition/collisional_deexcitation.hpp"
#include "transition/collisional_ionization.hpp"
#include "transition/spontaneous_emission.hpp"
#include "transition/photoexcitation_lorentz.hpp"
#include "transition/photoionization.hpp"
#include "transition/recombination.hpp"
