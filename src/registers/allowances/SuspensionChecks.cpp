/*
 * Implements the empty tests for the masked FID and private-number inputs, and the row look-up
 * that the suspension checks run one after another on a single dataset.
 */
#include "SuspensionChecks.h"

#include "ClientDataSet.h"
#include "RegisterFilter.h"

namespace zvk::allowances {

bool fnIsEmptyFid(const QString &fid)
{
    const QString t = fid.trimmed();
    // Both the blank input and the untouched mask count as nothing typed, so a focused but
    // unedited input is treated as empty.
    return t.isEmpty() || t == kEmptyFID;
}

bool fnIsEmptyPid(const QString &pid)
{
    const QString t = pid.trimmed();
    return t.isEmpty() || t == kEmptyPID;
}

bool fnCheckRows(ClientDataSet &ds, const QString &sql, std::initializer_list<std::pair<QString, QString>> textParams)
{
    // Closing first is what lets each check reuse the dataset; the previous result is dropped
    // here.
    ds.Close();
    ds.setCommandText(sql);
    for (const auto &[name, value] : textParams)
        ds.ParamByName(name).setAsString(value);
    ds.Open();
    return !ds.isEmpty();
}

bool fnCheckRows(ClientDataSet &ds, const QString &sql, const QString &fid)
{
    return fnCheckRows(ds, sql, {{QStringLiteral("FID"), fid}});
}

} // namespace zvk::allowances
