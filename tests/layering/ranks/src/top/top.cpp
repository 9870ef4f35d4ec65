/*
 * Uses two folders directly: tvnHigh gives 2 and tvnLow 1, together 3.
 */
#include "high/high.h"
#include "low/low.h"

int tvnTop()
{
    return tvnHigh() + tvnLow();
}
