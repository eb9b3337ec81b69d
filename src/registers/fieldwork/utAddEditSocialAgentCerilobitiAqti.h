#pragma once
// TfrAddEditSocialAgentCerilobitiAqti: the editor of a written act: a social agent's record of a visit made when a repeated check of the family's declaration is requested.  It works as the monitoring-result editor; its reasons are two (the second needs a comment) and the receiving member must belong to the family.

#include "utAddEditMonitoringisShedegi.h"

namespace zvk {

class TfrAddEditSocialAgentCerilobitiAqti : public TfrAddEditMonitoringisShedegi {
    Q_OBJECT
public:
    explicit TfrAddEditSocialAgentCerilobitiAqti(QWidget *parent = nullptr)
        : TfrAddEditMonitoringisShedegi(fieldwork::FieldFormKind::WrittenAct, parent)
    {
    }
};

} // namespace zvk
