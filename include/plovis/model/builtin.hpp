// The built-in data of an element as model data: the ion tables of
// plovis::element, the published fits of model/fits, and each ion's ground
// term read from its term names.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "../transition/photoionization.hpp"
#include "../types.hpp"
#include "fits.hpp"
#include "rates.hpp"

namespace plovis::model::detail {

// A list of 2 x n tables (of any fixed or dynamic width) as Bivariate.
template <typename T>
BivariateList bivariates(const std::vector<T>& tables) {
  BivariateList out;
  out.reserve(tables.size());
  for (const T& t : tables) out.emplace_back(Bivariate(t));
  return out;
}

template <typename T>
BivariateListList bivariates(const std::vector<std::vector<T>>& tables) {
  BivariateListList out;
  out.reserve(tables.size());
  for (const std::vector<T>& row : tables) out.push_back(bivariates(row));
  return out;
}

// A term name without its J: "LS_He_2s2_2p2_3P0" -> "LS_He_2s2_2p2_3P". Only
// digits that follow the letter of an L (S P D F G H I K, parity "o" between)
// are a J; other names are kept whole.
inline std::string without_J(const std::string& name) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  if (end == name.size() || end == 0) return name;
  std::size_t l = end - 1;
  if (name[l] == 'o' && l > 0) --l;
  const std::string letters = "SPDFGHIK";
  return letters.find(name[l]) == std::string::npos ? name : name.substr(0, end);
}

// The number of leading terms that are levels of the first term.
inline Index ground_terms(const char* const* names, Index K) {
  if (K == 0) return 0;
  const std::string ground = without_J(names[0]);
  Index n = 1;
  while (n < K && without_J(names[n]) == ground && std::string(names[n]) != names[0]) ++n;
  return n;
}

// Appends one ion; its cross sections are put in ascending frequency once here.
inline void add_ion(Element& e, Vector g_K, Vector E_K, double I, Matrix f_KK, BivariateListList f_vs_T_KK,
                    BivariateList sigma_vs_nu_K, const char* const* names) {
  const Index K = g_K.size();
  BivariateList ordered;
  const BivariateList& sigma = transition::photoionization::detail::check_K(
      sigma_vs_nu_K, "sigma_vs_nu_K", static_cast<long long>(e.g_ZK.size()), ordered);
  e.sigma_vs_nu_ZK.push_back(&sigma == &ordered ? std::move(ordered) : std::move(sigma_vs_nu_K));
  e.g_ZK.push_back(std::move(g_K));
  e.E_ZK.push_back(std::move(E_K));
  e.I_Z.conservativeResize(e.I_Z.size() + 1);
  e.I_Z[e.I_Z.size() - 1] = I;
  e.f_ZKK.push_back(std::move(f_KK));
  e.f_vs_T_ZKK.push_back(std::move(f_vs_T_KK));
  e.ground_Z.push_back(ground_terms(names, K));
}

}  // namespace plovis::model::detail

// The ion `ion` of plovis::element with the cross sections `sigma` (an
// expression) into the model data `e`.
#define PLOVIS_MODEL_ADD_ION(e, ion, f, sigma)                                                                    \
  ::plovis::model::detail::add_ion(e, ::plovis::element::ion::g_K(), ::plovis::element::ion::E_K(),              \
                                   ::plovis::element::ion::I(), f,                                                 \
                                   ::plovis::model::detail::bivariates(::plovis::element::ion::f_vs_T_KK()),       \
                                   ::plovis::model::detail::bivariates(sigma), ::plovis::element::ion::STRUCTURE_names)
