#pragma once
// TfrListNonComparedPersons: persons of the chosen region whose names, birth date or death status
// differ from the civil registry, or whom the registry does not know.  The differing cells are
// light red.

#include "utReportBase.h"

namespace zvk {

class TfrListNonComparedPersons : public TfrReportBase {
    Q_OBJECT
public:
    explicit TfrListNonComparedPersons(QWidget *parent = nullptr);

protected:
    void ProcFind(int district) override;
};

} // namespace zvk
