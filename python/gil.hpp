// Release of the GIL around a computation, safe when the interpreter exits
// while the computation runs.
//
// Once the interpreter finalises, a thread other than the finalising one that
// takes the GIL back is ended by CPython with PyThread_exit_thread (up to
// 3.13): pthread_exit, which unwinds the thread's C++ frames. Unwinding through
// a destructor, noexcept by default, calls std::terminate, and the process
// dies at exit (pybind11's gil_scoped_release does exactly this). Other
// unwinding would be no better: the frames hold Python objects, which may not
// be released without the GIL. Such a thread therefore stops for good where it
// is, without running any more code, as CPython itself does from 3.14 on; the
// process ends when the finalising thread exits.
#pragma once

#include <chrono>
#include <thread>

#include <pybind11/pybind11.h>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace plovis::python::convert {

inline bool interpreter_finalizing() noexcept {
#if PY_VERSION_HEX >= 0x030D0000
  return Py_IsFinalizing() != 0;
#else
  return _Py_IsFinalizing() != 0;
#endif
}

// The thread identifier of the interpreter's main thread, which finalises it;
// set when the module is imported.
inline unsigned long& main_thread_id() noexcept {
  static unsigned long id = 0;
  return id;
}

// Stops the calling thread for good, holding nothing of the interpreter.
[[noreturn]] inline void park_thread() noexcept {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// f(), a call that may run Python code (a container's __iter__, a generator,
// NumPy's conversion of an object), on a thread that holds the GIL. Python
// code gives the GIL up now and then; should the interpreter finalise
// meanwhile, CPython ends the thread when it asks for the GIL again, and the
// unwinding would release, without the GIL, the Python objects that the
// caller's frames hold. It is caught here, before it leaves f, and the thread
// parks: what the caller holds stays held. Only f's own frames unwind, so f
// holds no Python object of its own across such a call.
template <typename F>
decltype(auto) parking_at_exit(F&& f) {
#if defined(__GLIBCXX__)
  try {
    return f();
  } catch (abi::__forced_unwind&) {
    park_thread();  // never rethrown, as in GilRelease
  }
#else
  return f();
#endif
}

// Releases the GIL for its lifetime. The destructor takes the GIL back unless
// the interpreter finalises, and then only on the main thread: any other thread
// parks. Finalisation may also begin while the thread waits for the GIL;
// CPython then ends the thread from inside PyEval_RestoreThread, and the
// unwinding that starts there is caught before it leaves the destructor and
// the thread parks as well.
class GilRelease {
 public:
  GilRelease() : tstate_(PyEval_SaveThread()) {}
  GilRelease(const GilRelease&) = delete;
  GilRelease& operator=(const GilRelease&) = delete;
  ~GilRelease() { reacquire(tstate_); }

 private:
  static void reacquire(PyThreadState* tstate) noexcept {
    if (interpreter_finalizing() && PyThread_get_thread_ident() != main_thread_id()) park_thread();
#if defined(__GLIBCXX__)
    try {
      PyEval_RestoreThread(tstate);
    } catch (abi::__forced_unwind&) {
      park_thread();  // never rethrown: the frames above must not unwind
    }
#else
    PyEval_RestoreThread(tstate);
#endif
  }

  PyThreadState* tstate_;
};

}  // namespace plovis::python::convert
