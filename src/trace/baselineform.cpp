#include "trace/baselineform.h"
