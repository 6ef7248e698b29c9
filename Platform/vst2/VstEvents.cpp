#include "VstEvents.h"
// The records are plain data; this unit only holds the layout checks of the header.
