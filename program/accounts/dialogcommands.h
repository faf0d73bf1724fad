#pragma once
// The frame's commands that open the reference dialogs of this area: the currencies (30805) and
// the banks (30807), enabled while a book is open.
void RegisterAccountDialogCommands();
