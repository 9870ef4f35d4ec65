/*
 * Returns the constant that tvnHigh, tvnHighAngle and tvnTop build on.
 */
#include "low/low.h"

int tvnLow()
{
    return 1;
}
