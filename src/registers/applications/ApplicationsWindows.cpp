#include "ApplicationsWindows.h"

namespace zvk::applications {

void openListApplicationV3() {}
void openListApplicationV3Arc() {}
void openListDeclarationV3() {}
void runCalculateScores(QWidget *) {}

} // namespace zvk::applications
