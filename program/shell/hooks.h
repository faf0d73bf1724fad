#pragma once
// What the program installs at start-up for the lower libraries: the message boxes, logon and
// data-link dialogs, wait cursor and status texts of the data-access library, the restart after
// the security switch, the script error dialog and the name redirection's view of the program.

void InstallProgramHooks();
