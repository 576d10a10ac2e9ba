// Precondition checks: each throws std::invalid_argument with a message that
// names the argument and the sizes involved. Called once at function entry.
#pragma once

#include <stdexcept>
#include <string>

#include "types.hpp"

namespace plovis::check {

[[noreturn]] inline void fail(const std::string& message) { throw std::invalid_argument(message); }

// `name` (of size `size`) must hold at least as many entries as `ref` (of size `ref_size`).
inline void at_least(const char* name, Index size, const char* ref, Index ref_size) {
  if (size < ref_size)
    fail(std::string(name) + " has " + std::to_string(size) + " entries, fewer than the " +
         std::to_string(ref_size) + " of " + ref);
}

// `a` and `b` must have the same size.
inline void same_size(const char* a, Index na, const char* b, Index nb) {
  if (na != nb)
    fail(std::string(a) + " has " + std::to_string(na) + " entries but " + b + " has " +
         std::to_string(nb) + "; they must have the same size");
}

// `name` must not be negative.
inline void non_negative(const char* name, long long value) {
  if (value < 0) fail(std::string(name) + " is " + std::to_string(value) + "; it must not be negative");
}

// `name` must not be empty.
inline void non_empty(const char* name, Index size) {
  if (size == 0) fail(std::string(name) + " is empty; it needs at least one entry");
}

// A matrix `name` must be square of order `n`.
inline void square(const char* name, Index rows, Index cols, Index n) {
  if (rows != n || cols != n)
    fail(std::string(name) + " is " + std::to_string(rows) + " x " + std::to_string(cols) + "; it must be " +
         std::to_string(n) + " x " + std::to_string(n));
}

}  // namespace plovis::check
