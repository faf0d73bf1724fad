#pragma once
// What the operation editor gives the rest of the program: the windows behind the operation's
// script members ShowTrans and ShowLinks. The program calls it once at start-up.

void RegisterOperationEditor();
