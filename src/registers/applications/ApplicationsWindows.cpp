/*
 * Opens the applications windows. Each open call builds a new register window and hands it to
 * AppContext as a child window, while the score calculation runs as a modal dialog.
 */
#include "ApplicationsWindows.h"

#include "AppContext.h"
#include "DialogService.h"
#include "utCalculateScores.h"
#include "utListApplicationV3.h"
#include "utListApplicationV3Arc.h"
#include "utListDeclarationV3.h"

namespace zvk::applications {

void openListApplicationV3()
{
    AppContext::addSubWindow(new TfrListApplicationV3);
}

void openListApplicationV3Arc()
{
    AppContext::addSubWindow(new TfrListApplicationV3Arc);
}

void openListDeclarationV3()
{
    AppContext::addSubWindow(new TfrListDeclarationV3);
}

void runCalculateScores(QWidget *parent)
{
    // The window lives on the stack, so it ends when DialogService::exec returns; without a
    // parent, the main window is used.
    TfrCalculateScores window(parent ? parent : AppContext::mainWindow());
    DialogService::exec(&window);
}

} // namespace zvk::applications
