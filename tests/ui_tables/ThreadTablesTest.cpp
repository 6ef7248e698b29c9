#include "ControlHarness.h"
