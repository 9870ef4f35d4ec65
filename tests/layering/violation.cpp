// The signal-processing layer does not depend on the data frame: this include must not resolve.
#include "frame/frame.h"

int tvnLayeringViolation()
{
    return 0;
}
