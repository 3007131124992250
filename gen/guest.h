// What a translated source includes: the kit, the map of guest variables and the declarations of
// every translated function. Sources live in one folder per subsystem under gen/ and define their
// functions inside namespace vt::gen with VT_ROUTINE and VT_ENTRY (see gen/README.md).
#pragma once

#include "gen/functions.h"
#include "gen/kit.h"
#include "gen/vars.h"
