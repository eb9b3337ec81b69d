/*
 * Creates the editor in its archive form as a read-only viewer.
 */
#include "utAddEditApplicationV3Arc.h"

namespace zvk {

TfrAddEditApplicationV3Arc::TfrAddEditApplicationV3Arc(QWidget *parent) : TfrAddEditApplicationV3(true, parent) {}

} // namespace zvk
