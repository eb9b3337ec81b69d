#pragma once
// A small family extract as a real PDF document (drawn with QPdfWriter), for the fake
// extract service.  Needs a QGuiApplication.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace zvk::fake {

QByteArray makeExtractPdf(const QString &fid, const QString &address, const QList<QJsonObject> &members);

} // namespace zvk::fake
