// Nitrogen (N I-II): the built-in data of plovis::element with the published fits, as model data.
#pragma once

#include "../element/n_i.hpp"
#include "../element/n_ii.hpp"
#include "builtin.hpp"
#include "fits/n.hpp"

namespace plovis::model::n {

// Built once, on first use (thread-safe), and kept.
inline const Element& element() {
  static const Element e = [] {
    Element d;
    PLOVIS_MODEL_ADD_ION(d, n_i, ::plovis::element::n_i::f_KK(), ::plovis::element::n_i::sigma_vs_nu_K());
    PLOVIS_MODEL_ADD_ION(d, n_ii, ::plovis::element::n_ii::f_KK(), ::plovis::element::n_ii::sigma_vs_nu_K());
    d.fits_Z = fits::n::ions();
    return d;
  }();
  return e;
}

}  // namespace plovis::model::n
