#include "platform/os.h"
#include "platform/pm/window.h"
