// Prototypes of the screens.
#pragma once

#include "stflindx.h"
#include "stlookup.h"
#include "stvwfile.h"
