#pragma once
// The objects that the script objects of this area name as their Application and Parent, each
// with a reference for the caller; null when the program or the book is not there.

#include "platform/core/unknown.h"

IDispatch* ApplicationDispatch();
IDispatch* WorkareaDispatch();
