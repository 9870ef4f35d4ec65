/*
 * Returns a constant and calls nothing; tvnHighDigit passes it on.
 */
#include "l2/l2.h"

int tvnL2()
{
    return 2;
}
