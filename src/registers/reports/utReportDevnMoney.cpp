/*
 * Sets up the report of displaced persons' allowance credits: eight fixed columns with their
 * titles and the private-number filter, but no district tree. btFindClick therefore passes 0, and
 * ProcFind runs kDevnMoneySql, for which openList fills :PID from mePID.
 */
#include "utReportDevnMoney.h"

namespace zvk {

using namespace reports;

TfrReportDevnMoney::TfrReportDevnMoney(QWidget *parent) : TfrReportBase(parent)
{
    setObjectName(QStringLiteral("frReportDevnMoney"));
    setWindowTitle(QStringLiteral("დევნილობის შემწეობის ჩარიცხვა"));
    dsList->setColumns({
        {QStringLiteral("OP_DATE"), QStringLiteral("ჩარიცხვის თარიღი")},
        {QStringLiteral("PersonalNumber"), QStringLiteral("პირადი #")},
        {QStringLiteral("Name"), QStringLiteral("სახელი")},
        {QStringLiteral("Surname"), QStringLiteral("გვარი")},
        {QStringLiteral("FathersName"), QStringLiteral("მამის სახელი")},
        {QStringLiteral("DateOfBirth"), QStringLiteral("დაბ.თარიღი")},
        {QStringLiteral("FamilyNumber"), QStringLiteral("ოჯახის #")},
        {QStringLiteral("TRANS_MONEY"), QStringLiteral("თანხა")},
    });
    // Without useDistricts, m_needsDistrict stays false, so Find never asks for a district.
    usePid();
}

void TfrReportDevnMoney::ProcFind(int)
{
    // An empty filter searches for eleven zeros, which no credit carries.
    openList(kDevnMoneySql);
}

} // namespace zvk
