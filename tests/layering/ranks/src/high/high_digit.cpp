/*
 * Reaches from high into l2, a folder with a digit in its name.
 */
#include "l2/l2.h"

int tvnHighDigit()
{
    return tvnL2();
}
