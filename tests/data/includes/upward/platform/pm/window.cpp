#include "common/state.h"
#include "platform/pm/window.h"
