// Carbon (C I-III): the built-in data of plovis::element with the published fits, as model data.
#pragma once

#include "../element/c_i.hpp"
#include "../element/c_ii.hpp"
#include "../element/c_iii.hpp"
#include "builtin.hpp"
#include "fits/c.hpp"

namespace plovis::model::c {

// Built once, on first use (thread-safe), and kept.
inline const Element& element() {
  static const Element e = [] {
    Element d;
    PLOVIS_MODEL_ADD_ION(d, c_i, ::plovis::element::c_i::f_KK(), ::plovis::element::c_i::sigma_vs_nu_K());
    PLOVIS_MODEL_ADD_ION(d, c_ii, ::plovis::element::c_ii::f_KK(), ::plovis::element::c_ii::sigma_vs_nu_K());
    PLOVIS_MODEL_ADD_ION(d, c_iii, ::plovis::element::c_iii::f_KK(), ::plovis::element::c_iii::sigma_vs_nu_K());
    d.fits_Z = fits::c::ions();
    return d;
  }();
  return e;
}

}  // namespace plovis::model::c
