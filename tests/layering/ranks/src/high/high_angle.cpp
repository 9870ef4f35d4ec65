/*
 * Reaches the low header through angle brackets instead of quotes.
 */
#include <low/low.h>

int tvnHighAngle()
{
    return tvnLow();
}
