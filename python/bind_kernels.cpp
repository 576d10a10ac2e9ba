// Choice of the kernel variant for the running CPU, at import.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <plovis/population.hpp>

#include "bindings.hpp"
#include "kernels/kernels.hpp"

namespace plovis::python {

namespace {

#ifndef PLOVIS_KERNELS_NATIVE
// Compilers that know the level names (GCC 12, Clang 16) test the whole
// level; older ones test its features one by one (the level's other features,
// such as MOVBE and LZCNT, come with these on every CPU that has them).
bool cpu_has(const std::string& variant) {
  __builtin_cpu_init();
#ifdef PLOVIS_HAVE_CPU_LEVELS
  if (variant == "v3") return __builtin_cpu_supports("x86-64-v3");
  if (variant == "v4") return __builtin_cpu_supports("x86-64-v4");
#else
  const bool v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                  __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  if (variant == "v3") return v3;
  if (variant == "v4")
    return v3 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl");
#endif
  return true;
}

const kernels::Table* table_of(const std::string& variant) {
  if (variant == "v3") return plovis_kernels_v3();
  if (variant == "v4") return plovis_kernels_v4();
  return nullptr;  // baseline: the inline kernels of the extension itself
}
#endif

}  // namespace

// Installs the kernels and sets plovis._kernels to the name of the variant:
// the widest the CPU runs, or the one PLOVIS_KERNELS names. "native" in a
// build for the building CPU alone, which has no variants.
void bind_kernels(py::module_& m) {
  const char* forced = std::getenv("PLOVIS_KERNELS");
  const std::string request = forced ? forced : "";
#ifdef PLOVIS_KERNELS_NATIVE
  if (!request.empty() && request != "native")
    throw std::runtime_error("PLOVIS_KERNELS=" + request + ": this build of plovis is for the building CPU alone "
                             "(PLOVIS_NATIVE=ON) and has only the kernels \"native\"");
  m.attr("_kernels") = "native";
#else
  std::string variant = request;
  if (variant.empty()) {
    variant = cpu_has("v4") ? "v4" : cpu_has("v3") ? "v3" : "baseline";
  } else if (variant != "baseline" && variant != "v3" && variant != "v4") {
    throw std::runtime_error("PLOVIS_KERNELS=" + variant + ": expected baseline, v3 or v4");
  } else if (!cpu_has(variant)) {
    throw std::runtime_error("PLOVIS_KERNELS=" + variant + ": this CPU does not run x86-64-" + variant + " code");
  }
  const kernels::Table* table = table_of(variant);
  population::balance_equation::install_elimination(table ? table->inverse_without_subtraction : nullptr);
  m.attr("_kernels") = variant;
#endif
}

}  // namespace plovis::python
