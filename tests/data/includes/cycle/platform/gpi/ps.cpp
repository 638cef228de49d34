#include "platform/pm/window.h"
