#include "spare.h"
