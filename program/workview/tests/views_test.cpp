#include "program/workview/tests/workviewfixture.h"
