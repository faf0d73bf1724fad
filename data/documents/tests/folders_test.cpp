// Folders on both engines.

#include "data/documents/tests/documentfixture.h"

class FoldersTest : public DocumentFixture {};
ZDB_BOTH_ENGINES(FoldersTest);
