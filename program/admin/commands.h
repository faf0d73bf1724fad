#pragma once
// Puts the administrator's dialogs into the program: their commands on the main frame and the
// configuration updates into the opening of a book. The program calls it once at start-up.

void RegisterAdminCommands();
