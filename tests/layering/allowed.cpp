// Headers of the linked layer and of the layers below it are visible.
#include "base/errors.h"
#include "dsp/filter.h"

int tvnLayeringAllowed()
{
    return 0;
}
