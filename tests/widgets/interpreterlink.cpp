// The program links the interpreter through its console, which this test program does not have: one
// reference to it here keeps the interpreter in the process, so the about box finds it as it does
// in the program.
// Python's headers use the word "slots", which Qt defines as a macro.
#pragma push_macro("slots")
#undef slots
#include <Python.h>
#pragma pop_macro("slots")

extern const char *(*const tvnInterpreterVersion)();
const char *(*const tvnInterpreterVersion)() = &Py_GetVersion;
