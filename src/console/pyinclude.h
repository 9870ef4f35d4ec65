#pragma once
// pybind11 (and Python.h) before Qt: Python's headers use the word "slots", a Qt macro.
#pragma push_macro("slots")
#undef slots
#include <pybind11/embed.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#pragma pop_macro("slots")

// pybind11's types are hidden symbols; classes holding them must be hidden too (all static).
#define TVN_PY_HIDDEN __attribute__((visibility("hidden")))
