#include "base/grids/tests/gridfixture.h"
