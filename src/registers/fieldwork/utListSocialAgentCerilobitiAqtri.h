#pragma once
// TfrListSocialAgentCerilobitiAqtri: the register of written acts ("წერილობითი აქტები").  It
// works as the monitoring-results register on SOCIAL_AGENT_CERILOBITI_AQTI; its authorise
// command runs the procedure [PR_AUTORIZE_CERILOBUTI AQTI].

#include "utListMonitoringisShedegi.h"

namespace zvk {

class TfrListSocialAgentCerilobitiAqtri : public TfrListMonitoringisShedegi {
    Q_OBJECT
public:
    explicit TfrListSocialAgentCerilobitiAqtri(QWidget *parent = nullptr)
        : TfrListMonitoringisShedegi(fieldwork::FieldFormKind::WrittenAct, parent)
    {
    }
};

} // namespace zvk
