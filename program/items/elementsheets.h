#pragma once
// Puts the property sheets of accounts, agents, entities and misc items in the shell's map of
// element sheets (the tree's Properties and the elements' ShowProps open them through it), and
// registers the frame's commands of the units and enumerations dialogs.

void RegisterElementSheets();
