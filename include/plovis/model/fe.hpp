// Iron (Fe I-III): the built-in data of plovis::element with the published fits, as model data.
#pragma once

#include "../element/fe_i.hpp"
#include "../element/fe_ii.hpp"
#include "../element/fe_iii.hpp"
#include "builtin.hpp"
#include "fits/fe.hpp"

namespace plovis::model::fe {

// Built once, on first use (thread-safe), and kept.
inline const Element& element() {
  static const Element e = [] {
    Element d;
    PLOVIS_MODEL_ADD_ION(d, fe_i, ::plovis::element::fe_i::f_KK(), ::plovis::element::fe_i::sigma_vs_nu_K());
    PLOVIS_MODEL_ADD_ION(d, fe_ii, ::plovis::element::fe_ii::f_KK(), ::plovis::element::fe_ii::sigma_vs_nu_K());
    PLOVIS_MODEL_ADD_ION(d, fe_iii, ::plovis::element::fe_iii::f_KK(), ::plovis::element::fe_iii::sigma_vs_nu_K());
    d.fits_Z = fits::fe::ions();
    return d;
  }();
  return e;
}

}  // namespace plovis::model::fe
