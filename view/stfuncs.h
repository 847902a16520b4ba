// Prototypes of the screens.
#pragma once

#include "stvwfile.h"
