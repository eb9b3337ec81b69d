/*
 * Draws a one-page family extract into an in-memory PDF and returns its bytes. The page holds a
 * title, the FID and address lines, then one line per member object with its private number, names
 * and birth date. Keys missing from a member object print as empty text.
 */
#include "ExtractPdf.h"

#include <QBuffer>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace zvk::fake {

QByteArray makeExtractPdf(const QString &fid, const QString &address, const QList<QJsonObject> &members)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dpi one unit is one point, so y counts points down from the top of the page;
        // members are 16 points apart and no new page is started, however many members there are.
        pdf.setResolution(72);
        pdf.setTitle(QStringLiteral("FID %1").arg(fid));
        pdf.setCreator(QStringLiteral("fake-services"));
        QPainter p(&pdf);
        QFont title(QStringLiteral("DejaVu Sans"), 16, QFont::Bold);
        QFont body(QStringLiteral("DejaVu Sans"), 10);
        int y = 60;
        p.setFont(title);
        p.drawText(50, y, QStringLiteral("ოჯახის ამონაწერი"));
        y += 30;
        p.setFont(body);
        p.drawText(50, y, QStringLiteral("FID: %1").arg(fid));
        y += 18;
        p.drawText(50, y, QStringLiteral("მისამართი: %1").arg(address));
        y += 30;
        p.drawText(50, y, QStringLiteral("ოჯახის წევრები:"));
        y += 18;
        for (const QJsonObject &m : members) {
            p.drawText(60, y, QStringLiteral("%1  %2 %3  %4")
                                  .arg(m.value(u"privateNumber").toString(), m.value(u"firstName").toString(),
                                       m.value(u"lastName").toString(), m.value(u"birthDate").toString()));
            y += 16;
        }
    }
    return bytes;
}

} // namespace zvk::fake
