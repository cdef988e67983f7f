#pragma once

// The window's side of what loading asks of a front end: the game prompt and the palette list
// are the core's interfaces (rom/front_end.h); the Qt adapters that keep them, and the other
// promises the editor relies on from Qt, live in ui/qt_toolkit.h.

#include "rom/front_end.h"
