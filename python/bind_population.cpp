// Registration of the quantity submodules of `population`.
#include <plovis/population.hpp>

#include "bindings.hpp"

namespace plovis::python {

namespace {

// What each parameter is, shared by every function (and shape variant) taking it.

constexpr const char* S_KK = "Transitions rates matrix in s-1.";
// Descriptions shared across the three population submodules. Some serve several parameter names:
// p_K also describes the n_ZK arguments below, and T also describes T_X in the Saha n_XZK.
constexpr const char* Q_KK = "Transition rates matrix in s-1.";
constexpr const char* Delta_t = "Time difference in s.";
constexpr const char* p_K = "Previous electrons population in 1.";
constexpr const char* P_KK = "Transition operator in 1.";
constexpr const char* R_ij_ZKK = "Excitation transitions rates in s-1.";
constexpr const char* R_ji_ZKK = "De-excitation transitions rates in s-1.";
constexpr const char* R_ik_ZK = "Ionization transitions rates in s-1.";
constexpr const char* R_ki_ZK = "Recombination transitions rates in s-1.";
constexpr const char* x_X = "Any vector with shape corresponding to spatial points.";
constexpr const char* n_t_XZK = "Previous electrons population.";
constexpr const char* R_ij_XZKK = "Excitation transitions rates.";
constexpr const char* R_ji_XZKK = "De-excitation transitions rates.";
constexpr const char* R_ik_XZK = "Ionization transitions rates.";
constexpr const char* R_ki_XZK = "Recombination transitions rates.";
constexpr const char* T = "Temperature in K.";
constexpr const char* g_K = "Statistical weights in 1.";
constexpr const char* E_K = "Energies in eV.";
constexpr const char* T_at_x = "Temperature at coordinate x in K.";
constexpr const char* T_X = "Temperatures in K.";
constexpr const char* I_Z = "Ionization energies in eV.";
constexpr const char* N_e = "Electron number density in cm-3.";
constexpr const char* n_ZK = "Per element electrons populations in 1.";

}  // namespace

// Binds the separate balance-equation steps, the whole single-point step, and the step across all
// spatial points.
void bind_population_balance_equation(py::module_& m) {
  namespace be = population::balance_equation;
  m.doc() = "NLTE electrons population calculation using balance equation.\n";
  const char* returns = "Single transitions rates matrix in s-1.";
  def(m, "Q_KK", &be::Q_KK, "Builds single transitions rates matrix Q from S.", returns, Param{"S_KK", S_KK});
  // The converted Q is moved in and its storage becomes P.
  def(
      m, "P_KK", [](Matrix Q, const double& dt) { return be::P_KK(std::move(Q), dt); },
      "Calculates single transition operator using transition rates matrix.", "Transition operator in 1.",
      Param{"Q_KK", Q_KK}, Param{"Delta_t", Delta_t});
  // Takes the previous population vector first and the operator from P_KK second.
  def(m, "p_t_plus_Delta_t_K", &be::p_t_plus_Delta_t_K,
      R"(Calculates current electrons populations single vector using previous
electrons populations single vector and single transition operator P.)",
      "Single electrons population vector in 1.", Param{"p_K", p_K}, Param{"P_KK", P_KK});
  def(m, "p_K", &be::p_K, "Builds single electrons population vector p_t from set of n_t vectors.",
      "Single electrons population vector in 1.", Param{"n_ZK", p_K});
  def(m, "S_KK", &be::S_KK, "Builds single transitions rates matrix S from set of R matrices.", returns,
      Param{"R_ij_ZKK", R_ij_ZKK}, Param{"R_ji_ZKK", R_ji_ZKK}, Param{"R_ik_ZK", R_ik_ZK}, Param{"R_ki_ZK", R_ki_ZK});
  // The single-point step in one call, taking the same kinds of rate lists that the per-point form
  // below takes for each point.
  def(m, "n_t_plus_Delta_t_ZK", &be::n_t_plus_Delta_t_ZK,
      "Calculates NLTE electrons population using balance equation.", "Electrons population in 1.", Param{"n_ZK", p_K},
      Param{"R_ij_ZKK", R_ij_ZKK}, Param{"R_ji_ZKK", R_ji_ZKK}, Param{"R_ik_ZK", R_ik_ZK}, Param{"R_ki_ZK", R_ki_ZK},
      Param{"Delta_t", Delta_t});
  // Point by point: each point's inputs are converted with the GIL, stepped
  // without it and dropped, so memory does not grow with the number of points.
  def_holding_gil(
      m, "n_t_plus_Delta_t_XZK",
      [](const Vector& x_X, const convert::Lazy<VectorList>& n_t_XZK, const convert::Lazy<MatrixList>& R_ij_XZKK,
         const convert::Lazy<MatrixList>& R_ji_XZKK, const convert::Lazy<VectorList>& R_ik_XZK,
         const convert::Lazy<VectorList>& R_ki_XZK, const double& Delta_t) {
        // Collects one Python object per point; reserving x_X.size() slots keeps the vector from
        // reallocating as points are appended.
        convert::Held n;
        n.items.reserve(static_cast<std::size_t>(x_X.size()));
        // Only list lengths are passed in, so no point is converted up front. The callback
        // receives a point index x and a step callable that advances that one point.
        be::n_t_plus_Delta_t_XZK(
            x_X, n_t_XZK.size(), R_ij_XZKK.size(), R_ji_XZKK.size(), R_ik_XZK.size(), R_ki_XZK.size(), Delta_t,
            [&](Index x, const auto& step) {
              // item converts only point x of each lazy list and passes the argument name for
              // error messages; the five converted lists are destroyed when the callback returns.
              const VectorList n_ZK = n_t_XZK.item(x, "n_t_XZK");
              const MatrixList R_ij_ZKK = R_ij_XZKK.item(x, "R_ij_XZKK");
              const MatrixList R_ji_ZKK = R_ji_XZKK.item(x, "R_ji_XZKK");
              const VectorList R_ik_ZK = R_ik_XZK.item(x, "R_ik_XZK");
              const VectorList R_ki_ZK = R_ki_XZK.item(x, "R_ki_XZK");
              // next is declared outside the release scope so that the result survives the GIL
              // being taken back.
              VectorList next;
              {
                // The GIL is released only for the numerical step. It is retaken at the end of
                // this block, before the result is turned into Python objects, which needs the
                // GIL.
                convert::GilRelease release;
                next = step(n_ZK, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK);
              }
              // cast returns a new reference, which reinterpret_steal adopts so that Held owns it;
              // the move policy permits the caster to move from next rather than copy it.
              n.items.push_back(py::reinterpret_steal<py::object>(
                  pyd::make_caster<VectorList>::cast(next, py::return_value_policy::move, {})));
            });
        // The objects collected for each point are handed back as the VectorListList result.
        return convert::Built<VectorListList>{std::move(n)};
      },
      R"(Calculates NLTE electrons population using balance equation across all
spatial points.)",
      "Electrons population in 1.", Param{"x_X", x_X}, Param{"n_t_XZK", n_t_XZK}, Param{"R_ij_XZKK", R_ij_XZKK},
      Param{"R_ji_XZKK", R_ji_XZKK}, Param{"R_ik_XZK", R_ik_XZK}, Param{"R_ki_XZK", R_ki_XZK},
      Param{"Delta_t", Delta_t});
}

// Binds LTE populations for one ion, for each ion at one point, and for every point at once.
void bind_population_boltzmann_distribution(py::module_& m) {
  namespace bd = population::boltzmann_distribution;
  m.doc() = "LTE electrons population calculation.";
  const char* summary = "Calculates LTE electrons population using Boltzmann distribution.";
  const char* returns = "Electrons population in 1.";
  def(m, "n_K", &bd::n_K, summary, returns, Param{"T", T}, Param{"g_K", g_K}, Param{"E_K", E_K});
  // n_ZK takes one temperature and the per-ion weight and energy lists.
  def(m, "n_ZK", &bd::n_ZK, summary, "Electrons population at point x in 1.", Param{"T", T_at_x}, Param{"g_ZK", g_K},
      Param{"E_ZK", E_K});
  // One array per point and ion, each filled in place.
  def_holding_gil(
      m, "n_XZK",
      [](const Vector& T_X, const VectorList& g_ZK, const VectorList& E_ZK) {
        // PerPoint supplies the storage that bd::n_XZK fills in place, and take() then hands the
        // filled result back.
        convert::PerPoint<VectorListList> n;
        bd::n_XZK(T_X, g_ZK, E_ZK, n.storage());
        return n.take();
      },
      summary, returns, Param{"T_X", T_X}, Param{"g_ZK", g_K}, Param{"E_ZK", E_K});
}

void bind_population_saha_ionization_equation(py::module_& m) {
  namespace se = population::saha_ionization_equation;
  m.doc() = "LTE elements population calculation.\n";
  const char* summary = "Saha equation helper function.";
  const char* returns = "Helper quantities in 1.";
  // The Saha helpers share one argument order: T, then N_e where needed, then I_Z, g_ZK and E_ZK.
  def(m, "Sigma_Z", &se::Sigma_Z, summary, returns, Param{"T", T}, Param{"g_ZK", g_K}, Param{"E_ZK", E_K});
  def(m, "Phi_Z", &se::Phi_Z, "Elements population relations N_z / N_{z + 1}.", "Relative elements populations in cm3.",
      Param{"T", T}, Param{"I_Z", I_Z}, Param{"g_ZK", g_K}, Param{"E_ZK", E_K});
  def(m, "Pi_Z", &se::Pi_Z, summary, returns, Param{"T", T}, Param{"N_e", N_e}, Param{"I_Z", I_Z}, Param{"g_ZK", g_K},
      Param{"E_ZK", E_K});
  def(m, "Sigma_Pi", &se::Sigma_Pi, summary, "Helper quantity in 1.", Param{"T", T}, Param{"N_e", N_e},
      Param{"I_Z", I_Z}, Param{"g_ZK", g_K}, Param{"E_ZK", E_K});
  def(m, "N_Z", &se::N_Z, "Calculates LTE elements population using Saha equation.", "Elements populations in 1.",
      Param{"T", T}, Param{"N_e", N_e}, Param{"I_Z", I_Z}, Param{"g_ZK", g_K}, Param{"E_ZK", E_K});
  // Unlike N_Z, n_ZK takes the per-ion populations as its first argument.
  def(m, "n_ZK", &se::n_ZK, "Calculates LTE electrons population using Saha equation.", "Electrons populations in 1.",
      Param{"n_ZK", n_ZK}, Param{"T", T}, Param{"N_e", N_e}, Param{"I_Z", I_Z}, Param{"g_ZK", g_K}, Param{"E_ZK", E_K});
  // One array per point and ion, each filled in place.
  def_holding_gil(
      m, "n_XZK",
      [](const VectorListList& n_XZK, const Vector& T_X, const Vector& N_e_X, const Vector& I_Z,
         const VectorList& g_ZK, const VectorList& E_ZK) {
        // Same in-place pattern as the Boltzmann n_XZK: se::n_XZK writes into n.storage(), and
        // take() returns it.
        convert::PerPoint<VectorListList> n;
        se::n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK, n.storage());
        return n.take();
      },
      "Calculates LTE electrons population using Saha equation.", "Electrons populations in 1.", Param{"n_XZK", n_ZK},
      Param{"T_X", T}, Param{"N_e_X", N_e}, Param{"I_Z", I_Z}, Param{"g_ZK", g_K}, Param{"E_ZK", E_K});
}

}  // namespace plovis::python
