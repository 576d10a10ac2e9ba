// Checks of model::rates_XZ over an Element of the caller's own: what the
// ion data or the fits would turn into an out-of-bounds read or NaN rates is
// refused with std::invalid_argument naming the entry. Run by
// tests/test_model.py; prints one line per case and exits 1 on any failure.
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include <plovis/model/rates.hpp>

using namespace plovis;

namespace {

int failures = 0;

// A two-ion element of one term each, which rates_XZ accepts.
model::Element two_ions() {
  model::Element e;
  e.g_ZK = {Vector::Constant(1, 2.0), Vector::Constant(1, 1.0)};
  e.E_ZK = {Vector::Zero(1), Vector::Zero(1)};
  e.I_Z = Vector::Constant(2, 13.6);
  e.f_ZKK = {Matrix::Zero(1, 1), Matrix::Zero(1, 1)};
  e.f_vs_T_ZKK = {BivariateListList{}, BivariateListList{}};
  e.sigma_vs_nu_ZK = {BivariateList{}, BivariateList{}};
  e.ground_Z = {1, 1};
  e.fits_Z.resize(2);
  e.fits_Z[0].radiative = model::fits::Radiative{1, 8.3e-11, 0.75, 3.0, 7e6, 0.0, 0.0};
  return e;
}

void refused(const std::string& what, const std::function<void(model::Element&)>& edit, const std::string& named) {
  model::Element e = two_ions();
  edit(e);
  const Vector T = Vector::Constant(1, 1e4), N_e = Vector::Constant(1, 1e10);
  std::string message = "accepted";
  try {
    model::rates_XZ(e, T, N_e);
  } catch (const std::invalid_argument& x) {
    message = x.what();
  }
  const bool ok = message.find(named) != std::string::npos;
  std::printf("%s %s: %s\n", ok ? "ok  " : "FAIL", what.c_str(), message.c_str());
  if (!ok) ++failures;
}

}  // namespace

int main() {
  refused("accepted element", [](model::Element&) {}, "accepted");
  refused("empty last ion", [](model::Element& e) {
    e.g_ZK[1] = Vector();
    e.E_ZK[1] = Vector();
    e.f_ZKK[1] = Matrix();
  }, "g_ZK entry of ion 1");
  refused("radiative fit with T0 = 0", [](model::Element& e) { e.fits_Z[0].radiative.T0 = 0.0; }, "fits_Z entry of ion 0");
  refused("radiative fit with T1 < 0", [](model::Element& e) { e.fits_Z[0].radiative.T1 = -1.0; }, "fits_Z entry of ion 0");
  refused("radiative fit of type 3 with NaN eta", [](model::Element& e) {
    e.fits_Z[0].radiative = model::fits::Radiative{3, 1e-12, std::nan(""), 0, 0, 0, 0};
  }, "fits_Z entry of ion 0");
  refused("dielectronic fit of unequal sizes", [](model::Element& e) {
    e.fits_Z[0].dielectronic = model::fits::Dielectronic{{1e5, 2e5}, {1e-3}};
  }, "fits_Z entry of ion 0");
  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
