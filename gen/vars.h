// The one map of named guest variables, tables, board registers and field offsets: every
// translated source takes guest addresses that have a name from here, never from a copy of its
// own. One header per subsystem, holding what that subsystem's code owns; a subsystem that reads
// another's variable uses the other's name.
#pragma once

#include "gen/vars/board.h"
#include "gen/vars/boot.h"
#include "gen/vars/display.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/picture.h"
#include "gen/vars/raster.h"
#include "gen/vars/record.h"
#include "gen/vars/renderer.h"
#include "gen/vars/scene.h"
#include "gen/vars/script.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"
