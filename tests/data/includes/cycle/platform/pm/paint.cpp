#include "platform/gpi/ps.h"
