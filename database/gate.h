#pragma once
// The runner's check of every procedure's declared needs against the session's user.

namespace zdb {

// Puts the check in force for runProcedure (the catalogue does, once).
void installNeedsCheck();

} // namespace zdb
