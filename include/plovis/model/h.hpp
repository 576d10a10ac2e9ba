// Hydrogen (H I-II): the built-in data of plovis::element with the published fits, as model data.
#pragma once

#include "../element/h_i.hpp"
#include "../element/h_ii.hpp"
#include "builtin.hpp"
#include "fits/h.hpp"

namespace plovis::model::h {

// Built once, on first use (thread-safe), and kept.
inline const Element& element() {
  static const Element e = [] {
    Element d;
    // Both oscillator-strength sets: they split the pairs of H I between the
    // two line profiles of their source, and hold the same value for the one
    // pair in both (Lyman alpha); an optically thin line's rates do not
    // depend on its profile.
    PLOVIS_MODEL_ADD_ION(d, h_i,
                         ::plovis::element::h_i::oscillator_strengths_doppler::f_KK().cwiseMax(
                             ::plovis::element::h_i::oscillator_strengths_stark::f_KK()),
                         fits::h::sigma_vs_nu_K());
    PLOVIS_MODEL_ADD_ION(d, h_ii, ::plovis::element::h_ii::f_KK(), BivariateList());
    d.fits_Z = fits::h::ions();
    return d;
  }();
  return e;
}

}  // namespace plovis::model::h
