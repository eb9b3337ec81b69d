#pragma once
// The thirteen generation report templates, kept with the window that prints them, and the
// names of the report data sets each one reads.

#include "ReportDefinition.h"

#include <QStringList>

namespace zvk::family {

struct GenerationReport {
    report::ReportDefinition definition;
    QString masterSet;    ///< data set name of the family rows
    QString detailSet;    ///< data set name of the member rows; empty without members
};

/// Names of every template.
QStringList generationReportNames();
/// The template of that name; an empty definition (name empty) when unknown.
GenerationReport generationReport(const QString &name);

} // namespace zvk::family
