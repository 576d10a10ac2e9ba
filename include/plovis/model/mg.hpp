// Magnesium (Mg I-III): the built-in data of plovis::element with the published fits, as model data.
#pragma once

#include "../element/mg_i.hpp"
#include "../element/mg_ii.hpp"
#include "../element/mg_iii.hpp"
#include "builtin.hpp"
#include "fits/mg.hpp"

namespace plovis::model::mg {

// Built once, on first use (thread-safe), and kept.
inline const Element& element() {
  static const Element e = [] {
    Element d;
    PLOVIS_MODEL_ADD_ION(d, mg_i, ::plovis::element::mg_i::f_KK(), ::plovis::element::mg_i::sigma_vs_nu_K());
    PLOVIS_MODEL_ADD_ION(d, mg_ii, ::plovis::element::mg_ii::f_KK(), ::plovis::element::mg_ii::sigma_vs_nu_K());
    PLOVIS_MODEL_ADD_ION(d, mg_iii, ::plovis::element::mg_iii::f_KK(), ::plovis::element::mg_iii::sigma_vs_nu_K());
    d.fits_Z = fits::mg::ions();
    return d;
  }();
  return e;
}

}  // namespace plovis::model::mg
