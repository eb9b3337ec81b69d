#pragma once
// Writes prepared pages straight into a PDF document, page by page, so that a long report
// never has to be held whole: each page's content goes out (compressed) as soon as it is
// given, and the fonts, subset to the glyphs used, follow after the last page.
//
// Text is written as glyphs of the report's fonts (embedded TrueType subsets) with a map
// back to Unicode, so that viewers and text extraction read the Georgian text as typed.
// Glyphs and positions come from the report's FontTable, as on the screen.
//
// Pages are drawn, compressed and written on a thread of the writer while the caller lays out
// the next one: the device is written from that thread until finish() returns (or the writer
// is destroyed), and must not be used by anybody else meanwhile.

#include "PreparedReport.h"

#include <memory>

class QIODevice;

namespace zvk::report {

class PdfWriter {
public:
    /// Writes to `out`, which must be open for writing and stay so until finish().
    PdfWriter(QIODevice *out, const PdfSettings &settings);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    /// Writes one page.  Every page of a document must come from the same font table.
    bool addPage(const PreparedPage &page, const FontTable &fonts);
    /// Writes the fonts, the page tree, the document information and the cross-reference
    /// table.  A document without pages gets one blank A4 page.
    bool finish();

    int pageCount() const;
    /// What went wrong when a call returned false.
    QString errorString() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zvk::report
