/*
 * Sets up the register of transfer amounts that need attention and runs its query from the
 * constructor, so the dialog opens already filled. ProcFind ignores the district and always opens
 * the whole-country list.
 */
#include "utReportChangedTranses.h"

#include "ClientDataSet.h"

#include <QTreeWidget>

namespace zvk {

using namespace reports;

TfrReportChangedTranses::TfrReportChangedTranses(QWidget *parent) : TfrReportBase(parent)
{
    setObjectName(QStringLiteral("frReportChangedTranses"));
    setWindowTitle(QStringLiteral("საკურადღებო გადასარიცხი თანხების რეესტრი"));
    for (const char *legacy : {"DISTRICT", "FULL_ADDRESS", "LAST_NAME", "FIRST_NAME"})
        dsList->setLegacy(QString::fromLatin1(legacy));
    setHighlight(changedTransesHighlight);
    showPosition();
    useDistricts();
    // The tree is shown for orientation only: the register covers the whole country.
    tvDictricts()->setEnabled(false);
    // This turns off the district check that useDistricts turned on, so btFindClick passes 0
    // without needing a selected node.
    m_needsDistrict = false;
    // This must come after the previous line; otherwise a user whose region matches no node would
    // get the choose-a-district message instead of the list.
    btFindClick();
}

void TfrReportChangedTranses::ProcFind(int)
{
    openList(changedTransesSql());
}

} // namespace zvk
