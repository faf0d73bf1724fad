#pragma once
// The operation a user dialog run for a document works on (its Dialog.CurrentOperation, asked of
// the main window with message 0x4A8): the stored operation of the document, or a new one in the
// dialog's folder that the dialog's template has applied itself to.

struct FORM_PARAMS_INFO;
struct IDispatch;

// The caller receives the only reference; null for a document the book does not have.
IDispatch* MakeCurrentOperation(const FORM_PARAMS_INFO& request);
// Makes the main window answer the message with it.
void RegisterCurrentOperation();
