#pragma once
// The program areas above the shell fill the shell's tables (script objects, commands, caches'
// releases, windows of other areas) in the current context. The program calls this once at
// start-up, and so does the program's test fixture in each test; an area registers once per
// context however often it is asked.

void RegisterProgramAreas();
