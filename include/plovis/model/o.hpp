// Oxygen (O I-II): the built-in data of plovis::element with the published fits, as model data.
#pragma once

#include "../element/o_i.hpp"
#include "../element/o_ii.hpp"
#include "builtin.hpp"
#include "fits/o.hpp"

namespace plovis::model::o {

// Built once, on first use (thread-safe), and kept.
inline const Element& element() {
  static const Element e = [] {
    Element d;
    PLOVIS_MODEL_ADD_ION(d, o_i, ::plovis::element::o_i::f_KK(), ::plovis::element::o_i::sigma_vs_nu_K());
    PLOVIS_MODEL_ADD_ION(d, o_ii, ::plovis::element::o_ii::f_KK(), ::plovis::element::o_ii::sigma_vs_nu_K());
    d.fits_Z = fits::o::ions();
    return d;
  }();
  return e;
}

}  // namespace plovis::model::o
