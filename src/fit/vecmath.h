#pragma once
// The fit kernels' exp over whole arrays: the expression engine's vector exp (expr/vecmath.h), so
// typed formulas and the built-in models round alike.
#include "expr/vecmath.h"

namespace tvn::fit {

using expr::expInto;

}  // namespace tvn::fit
