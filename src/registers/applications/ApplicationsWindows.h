#pragma once
// Entry points of the applications subsystem's windows for the main window's commands.

class QWidget;

namespace zvk::applications {

/// "განაცხადები V3": the applications V3 register, a child window of the main frame.
void openListApplicationV3();
/// "განაცხადები V3 არქივი": the archive of applications V3.
void openListApplicationV3Arc();
/// "დეკლარაციები V3": the declarations V3 register.
void openListDeclarationV3();
/// "Calculate Scores": the score calculation window, shown modally.
void runCalculateScores(QWidget *parent = nullptr);

} // namespace zvk::applications
