#pragma once
// What this area gives the shell: its work-area members (program/shell/workareamembers.h),
// element texts, GUID finders and the caches emptied when a book closes
// (program/shell/objecthooks.h). The program calls it once at start-up; a test of the area calls
// it in its fixture.

void RegisterAccountObjects();
