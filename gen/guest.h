// What a translated source includes: the kit and the declarations of every translated function.
// Each source adds the headers of gen/vars/ whose names it uses, so that a new name rebuilds only
// the sources that read that subsystem's variables. Sources live in one folder per subsystem
// under gen/ and define their functions inside namespace vt::gen with VT_ROUTINE and VT_ENTRY
// (see gen/README.md).
#pragma once

#include "gen/functions.h"
#include "gen/kit.h"
