/*
 * Runs the script's print commands, each turning pages, picture files or text files into print
 * jobs on one QPrinter that is created on first use and kept. A command first passes the print
 * dialog (unless bypassed), then opens one job per item with BeginJob and closes it with EndJob.
 * When the output is PDF, BeginJob chooses the file: the name the dialog left for the first job,
 * and fresh numbered names beside it for later ones. EndJob deletes unfinished PDFs and records
 * finished ones.
 */
#include "shell/print/PrintService.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "common/WinPathNames.h"
#include "dialogs/PrintDialog.h"
#include "imaging/qt/QVImageView.h"
#include "objects/QuarvelObj.h"
#include "platform/qt/AnsiText.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "script/DateTime.h"
#include "script/Vars.h"
#include "shell/app/RunMode.h"
#include "shell/host/WindowServices.h"
#include "shell/pages/QVPageList.h"
#include "shell/pages/QuarvelBackground.h"
#include "store/Definition.h"
#include "system/DataPaths.h"
#include "system/FileOps.h"
#include "system/PrintLayout.h"
#include "text/qt/RichTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTextDocument>
#include <cstdio>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Pictures and pages are laid out in printer pixels at this resolution: fine
// enough for paper, small enough that a page-sized metafile played into a
// bitmap stays a few tens of megabytes.
constexpr int kPrintDpi = 300;

// Control characters and the characters that paths forbid become '_'; a title that is blank after
// trimming gives "Print".
QString SafeFileName(const std::string& title) {
    QString name = FromAnsi(title).trimmed();
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = '_';
    return name.isEmpty() ? QStringLiteral("Print") : name;
}

// "<title>.pdf" in `folder`, numbered when a file of that name exists, so a
// print never writes over an earlier one.
QString UniquePdfPath(const QString& folder, const std::string& title) {
    // The folder is created first so the job can write into it.
    QDir().mkpath(folder);
    const QString base = SafeFileName(title);
    QString path = QDir(folder).filePath(base + ".pdf");
    // If "Report.pdf" exists this tries "Report (2).pdf", then "Report (3).pdf", and so on until a
    // name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QString("%1 (%2).pdf").arg(base).arg(n));
    return path;
}

// For a 2480×3508 page and a 2000×1500 picture this gives a rectangle at (240, 1004), the same
// margin on both sides.
QRect Centred(TPrintSize size, const QPaintDevice& page) {
    return QRect((page.width() - size.Width) / 2, (page.height() - size.Height) / 2, size.Width,
                 size.Height);
}

} // namespace

TPrintService::TPrintService(TQVPageList& pages, const TPublicationModel& model,
                             IWindowBoxes& boxes, QWidget& window)
    : Pages(pages), Model(model), Boxes(boxes), Window(window) {}

TPrintService::~TPrintService() = default;

void TPrintService::RegisterCommands(TActionEngine& engine) {
    // Each handler captures `this`, so the service must outlive the engine's use of these
    // commands.
    engine.SetHandler(kCmdPrintPage, [this](TActionEval& run) { PrintPage(run); });
    engine.SetHandler(kCmdPrintImageFile, [this](TActionEval& run) { PrintImageFile(run, false); });
    engine.SetHandler(kCmdPrintImageFileWH,
                      [this](TActionEval& run) { PrintImageFile(run, true); });
    engine.SetHandler(kCmdPrintTextFile, [this](TActionEval& run) { PrintTextFile(run); });
    // Data files print exactly as text files do.
    engine.SetHandler(kCmdPrintDataFile, [this](TActionEval& run) { PrintTextFile(run); });
    engine.SetHandler(kCmdSetPrinterOrientation,
                      [this](TActionEval& run) { SetPrinterOrientation(run); });
    engine.SetHandler(kCmdPrintSetup, [this](TActionEval& run) { PrintSetup(run); });
}

void TPrintService::PrintToPdfIn(const QString& folder) {
    PdfFolder = folder;
    ForcePdf = true;
    // A printer that already exists is switched too; one created later turns to PDF through
    // PdfOutput.
    if (PrinterPtr)
        PrinterPtr->setOutputFormat(QPrinter::PdfFormat);
}

// ---------------------------------------------------------------------------
// The printer and its jobs

bool TPrintService::PdfOutput() {
    // Only consulted when the printer is created, so a printer installed later is not noticed
    // until then.
    return ForcePdf || QPrinterInfo::availablePrinters().isEmpty();
}

QPrinter& TPrintService::Printer() {
    if (!PrinterPtr) {
        // The resolution is set right after construction, so widths and heights are in 300-dpi
        // pixels from the start.
        PrinterPtr = std::make_unique<QPrinter>(QPrinter::HighResolution);
        PrinterPtr->setResolution(kPrintDpi);
        if (PdfOutput())
            PrinterPtr->setOutputFormat(QPrinter::PdfFormat);
    }
    return *PrinterPtr;
}

bool TPrintService::DialogBypassed() const {
    // Either the publication setting or a 'B' switch on the process command line skips every print
    // dialog.
    return Model.Settings.BypassPrintDlg ||
           FindSwitch(CommandLineParams(ProcessEntry().CommandLine), 'B');
}

QString TPrintService::DefaultPdfFolder() const {
    if (!PdfFolder.isEmpty())
        return PdfFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

bool TPrintService::AskPrinter(const std::string& firstTitle) {
    QPrinter& printer = Printer();
    // A PDF "printer" offers a file name the user may change.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(UniquePdfPath(DefaultPdfFolder(), firstTitle));
    if (!ShowPrintDialog(&Window, printer))
        return false;
    DialogPdf.clear();
    // Only a dialog that leaves PDF output with a file name records it; otherwise DialogPdf stays
    // cleared, and JobFolder keeps whatever the caller left.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        DialogPdf = printer.outputFileName();
        JobFolder = QFileInfo(DialogPdf).absolutePath();
    }
    return true;
}

bool TPrintService::PrintDialogGate(const std::string& firstTitle) {
    // Both are cleared per command, so a file named in an earlier dialog (including PrintSetup's)
    // is not reused.
    JobFolder.clear();
    DialogPdf.clear();
    if (DialogBypassed())
        return true;
    QPrinter& printer = Printer();
    // The copy count is reset before the dialog, so it opens at one copy; when the dialog is
    // bypassed it is left as it was.
    printer.setCopyCount(1);
    printer.setCollateCopies(false);
    if (!AskPrinter(firstTitle))
        return false;
    // Kept so a text-file print with the dialog bypassed can reuse the copy count chosen here.
    KeptCopies = printer.copyCount();
    return true;
}

bool TPrintService::BeginJob(QPainter& painter, const std::string& title) {
    QPrinter& printer = Printer();
    printer.setDocName(FromAnsi(title));
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // std::exchange hands the dialog's file to this job only; later jobs of the same command
        // find it empty and get numbered names in JobFolder.
        QString file = std::exchange(DialogPdf, {});
        if (file.isEmpty())
            file = UniquePdfPath(JobFolder.isEmpty() ? DefaultPdfFolder() : JobFolder, title);
        printer.setOutputFileName(file);
    }
    if (painter.begin(&printer)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        return true;
    }
    // The path is converted to the single-byte code page because the failure text is built from
    // ANSI strings.
    ReportFailure("The print job \"" + title + "\" could not be started" +
                  (printer.outputFormat() == QPrinter::PdfFormat
                       ? " (" + Utf8ToCp1252(printer.outputFileName().toStdString()) + ")."
                       : "."));
    return false;
}

void TPrintService::EndJob(QPainter& painter, bool completed) {
    QPrinter& printer = Printer();
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
    // Aborting before end() discards the job instead of sending a partial one.
    if (!completed)
        printer.abort();
    painter.end();
    if (!pdf)
        return;
    const QString file = printer.outputFileName();
    if (!completed) {
        // A PDF started but not completed is removed so no partial file remains.
        QFile::remove(file);
        return;
    }
    // The path is also written to stderr so unattended PDF runs report where output went.
    WrittenPdfs << file;
    std::fprintf(stderr, "quarvel: printed to %s\n", file.toLocal8Bit().constData());
}

void TPrintService::ReportFailure(const std::string& text) {
    Boxes.ShowError(text);
}

// ---------------------------------------------------------------------------
// Pages

void TPrintService::PrintPage(TActionEval& run) {
    const TQVPageList& pages = Pages;
    const std::string_view which = Trim(run.Param(1));
    const bool final = SameTextLocale(Trim(run.Param(2)), "Final");
    std::vector<int> indexes;
    std::string unknown;
    bool stopped = false;
    // An empty first parameter means the current page. "All" starts at index 1, and a title whose
    // index is below 1 counts as unknown, so index 0 is never printed here.
    if (which.empty() || SameTextLocale(which, "Current")) {
        indexes.push_back(pages.PageIndex());
    } else if (SameTextLocale(which, "All")) {
        for (int i = 1; i < pages.PageCount(); ++i)
            indexes.push_back(i);
    } else {
        for (const std::string& title : SplitFields(run.Param(1))) {
            const int index = pages.IndexOfPage(title);
            // The first unknown title stops the list, but the pages found before it still print;
            // the error is raised only after they are done.
            if (index < 1) {
                unknown = title;
                stopped = true;
                break;
            }
            indexes.push_back(index);
        }
    }
    // The dialog is titled after the first page to print, and cancelling it prints nothing.
    if (!indexes.empty() && PrintDialogGate(pages.Page(indexes.front())->Name())) {
        for (const int index : indexes)
            PrintOnePage(index, final);
    }
    if (stopped)
        run.ReportActionError(kErrNoSuchPage, unknown);
}

void TPrintService::PrintOnePage(int index, bool final) {
    TQVPageList& pages = Pages;
    const int former = pages.PageIndex();
    // The page to print is made the current one. No events are handled until
    // the former one is back, so the switch never reaches the screen (and
    // frozen updates would keep the page from painting into the print).
    if (index != former)
        pages.SetPageIndex(index);
    TQuarvelBackground& surface = *pages.Page(index)->Surface();
    QPainter painter;
    if (BeginJob(painter, pages.Page(index)->Name())) {
        if (final) {
            // "Final" draws vector output at printer resolution; otherwise the on-screen surface
            // is captured as a bitmap and scaled up.
            PaintPageOnPrinter(painter, surface);
        } else {
            QImage shot(surface.size(), QImage::Format_RGB32);
            // The white fill shows wherever the surface leaves pixels unpainted.
            shot.fill(Qt::white);
            surface.render(&shot);
            const TPrintSize fitted =
                FitToPage({shot.width(), shot.height()}, {Printer().width(), Printer().height()});
            painter.drawImage(Centred(fitted, Printer()), shot);
        }
        EndJob(painter, true);
    }
    if (index != former)
        pages.SetPageIndex(former);
}

// Drawn, not photographed: the background, the master page's objects when
// the page shows them, then the page's own, each as it paints itself.
void TPrintService::PaintPageOnPrinter(QPainter& painter, TQuarvelBackground& surface) {
    const QSize size = surface.size();
    const TPrintSize fitted =
        FitToPage({size.width(), size.height()}, {Printer().width(), Printer().height()});
    const QRect target = Centred(fitted, Printer());
    painter.save();
    painter.translate(target.topLeft());
    // Scaling maps surface pixel coordinates onto the fitted target, so the background and objects
    // draw in their own coordinates.
    painter.scale(double(target.width()) / size.width(), double(target.height()) / size.height());
    painter.setClipRect(QRect(QPoint(), size));
    surface.PaintBackground(painter, QRect(QPoint(), size));
    const auto paintObjects = [&painter](const QWidget& parent, QPoint offset) {
        for (QObject* child : parent.children()) {
            auto* object = qobject_cast<TQuarvelObj*>(child);
            if (object && !object->isHidden())
                object->PaintToDC(painter, offset + object->pos());
        }
    };
    TQuarvelBackground* master = surface.MasterPage;
    // The master page is drawn only when it is a visible child of this surface, at its position on
    // it, and before the page's own objects so those lie on top.
    if (master && master->parentWidget() == &surface && !master->isHidden())
        paintObjects(*master, master->pos());
    paintObjects(surface, QPoint());
    painter.restore();
}

// ---------------------------------------------------------------------------
// Pictures

void TPrintService::PrintImageFile(TActionEval& run, bool inches) {
    TObjectPicture picture;
    const std::string& name = run.Param(1);
    const TPicture* shown = picture.Get(name);
    // A missing or undecodable picture ends the command silently, before any dialog.
    if (!shown || shown->BadImage())
        return;
    if (!PrintDialogGate(ExtractFileName(name, kScriptPathDelimiters)))
        return;
    QPainter painter;
    if (!BeginJob(painter, ExtractFileName(name, kScriptPathDelimiters)))
        return;
    QPrinter& printer = Printer();
    // The WH form takes the width and height in inches from parameters 2 and 3; the other form
    // takes a scale percentage from parameter 2.
    const TPrintSize size = PrintedPictureSize(
        {shown->Width(), shown->Height()}, {printer.width(), printer.height()},
        inches ? ReadInches(run.Param(2)) : 0, inches ? ReadInches(run.Param(3)) : 0,
        inches ? 0 : ReadScalePercent(run.Param(2)), printer.resolution());
    // A zero or negative size ends the job as incomplete, so a PDF already opened for it is
    // deleted.
    if (size.Width <= 0 || size.Height <= 0) {
        EndJob(painter, false);
        return;
    }
    TQVImageView(*shown).DrawPictureRect(painter, true, kOpacityNormal, Centred(size, printer));
    EndJob(painter, true);
}

// ---------------------------------------------------------------------------
// Text files

void TPrintService::LoadPrintDocument(const std::string& bytes, const std::string& fileName,
                                      QTextDocument& document) {
    // Arial 10 applies wherever the loaded text sets no font of its own.
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    // On paper every line of a text file stays a line of its own.
    TRichTextOptions options;
    options.WordWrap = false;
    LoadTextFile(document, bytes, fileName, options);
}

void TPrintService::PrintTextFile(TActionEval& run) {
    TVarStore& vars = run.Vars();
    vars.SetLastErrorText({});
    // The file name is parameter 3; parameters 1 and 2 are the header and footer.
    const std::string& name = run.Param(3);
    std::string bytes;
    if (const std::string failure = LoadNamedFile(run.Engine().Store(), name, bytes);
        !failure.empty()) {
        ReportFailure(failure);
        return;
    }
    const std::string title = ExtractFileName(name, kScriptPathDelimiters);
    QPrinter& printer = Printer();
    JobFolder.clear();
    DialogPdf.clear();
    // Unlike the other commands, this one does not reset copies before its dialog; with the dialog
    // bypassed it restores the count kept from the last PrintDialogGate.
    if (DialogBypassed())
        printer.setCopyCount(KeptCopies);
    else if (!AskPrinter(title))
        return;

    QTextDocument document;
    LoadPrintDocument(bytes, name, document);
    QPainter painter;
    if (!BeginJob(painter, title))
        return;
    PaintDocument(painter, document, run.Param(1), run.Param(2), title);
    EndJob(painter, true);
}

// Pages of the printable area: the header line at the top and the footer
// line at the bottom of every page, the text between them.
void TPrintService::PaintDocument(QPainter& painter, QTextDocument& document,
                                  const std::string& header, const std::string& footer,
                                  const std::string& fileName) {
    QPrinter& printer = Printer();
    const QFont bandFont(QStringLiteral("Arial"), 9);
    const QFontMetrics metrics(bandFont, &printer);
    // Each band is twice the line height, leaving a blank line between the band text and the body.
    const int band = metrics.height() * 2;
    const int top = header.empty() ? 0 : band;
    const int bottom = footer.empty() ? 0 : band;
    // The body never drops below 1 pixel high, so the document's page size stays valid when the
    // bands fill the page.
    const QRect body(0, top, printer.width(), std::max(1, printer.height() - top - bottom));

    document.documentLayout()->setPaintDevice(&printer);
    // Paging the document at the body size makes pageCount give the number of printed sheets.
    document.setPageSize(body.size());
    const int pages = document.pageCount();
    const double now = NowDateNumber();
    TPageFields fields;
    fields.Pages = pages;
    fields.Date = FormatDateTime(FormatSettings().ShortDateFormat, now);
    fields.Time = FormatDateTime("hh:nn", now);
    fields.File = fileName;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        // Page numbers in header and footer codes are 1-based.
        fields.Page = page + 1;
        painter.setFont(bandFont);
        painter.setPen(Qt::black);
        if (!header.empty())
            painter.drawText(QRect(0, 0, printer.width(), metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop,
                             FromAnsi(ExpandPageCodes(header, fields)));
        if (!footer.empty())
            painter.drawText(
                QRect(0, printer.height() - metrics.height(), printer.width(), metrics.height()),
                Qt::AlignHCenter | Qt::AlignBottom, FromAnsi(ExpandPageCodes(footer, fields)));
        painter.save();
        const QRectF clip(0, double(page) * body.height(), body.width(), body.height());
        // With a body 3000 pixels high, the second sheet shows document y 3000–6000: it is shifted
        // up by 3000 and down by the header band, so that slice starts at the top of the body.
        painter.translate(body.left(), body.top() - clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

// ---------------------------------------------------------------------------
// Settings

void TPrintService::SetPrinterOrientation(TActionEval& run) {
    Printer().setPageOrientation(SameTextLocale(Trim(run.Param(1)), "Landscape")
                                     ? QPageLayout::Landscape
                                     : QPageLayout::Portrait);
}

void TPrintService::PrintSetup(TActionEval& run) {
    JobFolder.clear();
    const bool confirmed = AskPrinter(Model.Settings.Title);
    // The script variable named by parameter 1 receives "True" if the dialog was confirmed and
    // "False" if it was cancelled.
    run.Vars().SetVariable(run.Param(1), confirmed ? "True" : "False");
}

} // namespace qv
