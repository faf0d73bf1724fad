#pragma once
// What this area gives the shell: the work area's Finder, Browse and OpenDocument, and the element
// selector that the areas below open through objecthooks.h. The program calls it once at start-up.

void RegisterDocumentObjects();
