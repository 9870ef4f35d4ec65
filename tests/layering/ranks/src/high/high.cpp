/*
 * Calls down into low and adds one, so tvnHigh returns 2.
 */
#include "low/low.h"

int tvnHigh()
{
    return tvnLow() + 1;
}
