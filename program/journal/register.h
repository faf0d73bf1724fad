#pragma once
// The journal's start-up: the journal tab's pane for the tabbed view and the journal's commands.

void RegisterJournal();
