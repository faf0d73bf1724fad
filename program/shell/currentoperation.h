#pragma once
// A user dialog's Dialog.CurrentOperation: the dialog library asks the main window (message
// 0x4A8) with the dialog's parameter record, and the main window asks this maker, which the
// template area installs at start-up (the operation may need the template's script), in the
// context. Empty when that area is not linked.

#include <functional>

struct FORM_PARAMS_INFO;
struct IDispatch;

// The maker answers the operation with the only reference for the caller, or null.
std::function<IDispatch*(const FORM_PARAMS_INFO& request)>& extCurrentOperationMaker();
