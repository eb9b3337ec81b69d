/*
 * Adds a document information dictionary to finished PDF bytes as an incremental update: one new
 * object, a one-entry cross-reference section, and a trailer that links back with /Prev. The
 * original bytes stay unchanged in front. Input without a recognisable trailer is returned as is.
 * pdfTextString encodes each info value.
 */
#include "PdfInfo.h"

#include <QDateTime>
#include <QRegularExpression>

namespace zvk::report {

QByteArray pdfTextString(const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            ascii = false;
            break;
        }
    if (ascii) {
        QByteArray out = "(";
        for (QChar c : text) {
            if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\\'))
                out += '\\';
            out += char(c.unicode());
        }
        return out + ')';
    }
    QByteArray out = "<FEFF";
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

QByteArray withDocumentInfo(const QByteArray &pdf, const PdfSettings &s)
{
    const qsizetype sx = pdf.lastIndexOf("startxref");
    const qsizetype tr = pdf.lastIndexOf("trailer");
    if (!pdf.startsWith("%PDF") || sx < 0 || tr < 0 || tr > sx)
        return pdf;
    bool ok = false;
    // The number after the last "startxref" becomes /Prev.
    const qint64 prevXref = pdf.mid(sx + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok)
        return pdf;
    const QByteArray trailer = pdf.mid(tr, sx - tr);
    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    const QString trailerText = QString::fromLatin1(trailer);
    const auto sizeM = sizeRe.match(trailerText);
    const auto rootM = rootRe.match(trailerText);
    if (!sizeM.hasMatch() || !rootM.hasMatch())
        return pdf;
    const int size = sizeM.captured(1).toInt();
    const QByteArray root = rootM.captured(1).toLatin1();

    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype objOffset = out.size();
    // The old /Size is the first unused object number; the new trailer's /Size grows by one.
    const int objNo = size;
    QByteArray info = QByteArray::number(objNo) + " 0 obj\n<<\n";
    if (!s.title.isEmpty())
        info += "/Title " + pdfTextString(s.title) + "\n";
    if (!s.author.isEmpty())
        info += "/Author " + pdfTextString(s.author) + "\n";
    if (!s.subject.isEmpty())
        info += "/Subject " + pdfTextString(s.subject) + "\n";
    if (!s.creator.isEmpty())
        info += "/Creator " + pdfTextString(s.creator) + "\n";
    info += "/Producer " + pdfTextString(QStringLiteral("ZVK report engine")) + "\n";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    info += "/CreationDate (D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)\n";
    info += ">>\nendobj\n";
    out += info;
    const qsizetype xrefOffset = out.size();
    out += "xref\n" + QByteArray::number(objNo) + " 1\n";
    // Each cross-reference entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation,
    // 'n', a space and LF.
    out += QByteArray::number(objOffset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objNo + 1) + " /Root " + root + " /Info "
        + QByteArray::number(objNo) + " 0 R /Prev " + QByteArray::number(prevXref) + " >>\n";
    out += "startxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return out;
}

} // namespace zvk::report
