// TPrintService: the printing commands. Pages, pictures and text files go to
// the printer the user chose (the default one at first), one print job each;
// on a machine without a printer they go to PDF files instead, in the
// user's documents folder unless the print dialog named another file.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

class QPainter;
class QPrinter;
class QTextDocument;
class QWidget;

namespace qv {

class IWindowBoxes;
class TActionEngine;
class TActionEval;
class TQuarvelBackground;
class TQVPageList;
struct TPublicationModel;

class TPrintService {
public:
    // `window` owns the print dialog; failures show in the window's boxes.
    TPrintService(TQVPageList& pages, const TPublicationModel& model, IWindowBoxes& boxes,
                  QWidget& window);
    ~TPrintService();
    TPrintService(const TPrintService&) = delete;
    TPrintService& operator=(const TPrintService&) = delete;

    // PrintPage, PrintImageFile(WH), PrintTextFile, PrintDataFile,
    // SetPrinterOrientation and PrintSetup.
    void RegisterCommands(TActionEngine& engine);

    // Print jobs become PDF files in `folder` whatever printers exist.
    void PrintToPdfIn(const QString& folder);
    // The PDF files written so far, in order.
    const QStringList& PdfFiles() const { return WrittenPdfs; }

    // A text file's content as the articles show it: RTF, caret-code markup
    // for ".txt" names, else plain text.
    static void LoadPrintDocument(const std::string& bytes, const std::string& fileName,
                                  QTextDocument& document);

private:
    QPrinter& Printer();
    bool PdfOutput();
    bool DialogBypassed() const;
    QString DefaultPdfFolder() const;
    // Shows the print dialog; a PDF printer offers a file named after
    // `firstTitle`. False when cancelled.
    bool AskPrinter(const std::string& firstTitle);
    // The print dialog before the jobs of a command, unless dialogs are
    // bypassed: copies 1 and collation off, the copies chosen kept for text
    // files. False when cancelled.
    bool PrintDialogGate(const std::string& firstTitle);
    // Opens a job titled `title` on the printer; false after reporting why not.
    bool BeginJob(QPainter& painter, const std::string& title);
    void EndJob(QPainter& painter, bool completed);
    void ReportFailure(const std::string& text);

    void PrintPage(TActionEval& run);
    void PrintOnePage(int index, bool final);
    void PaintPageOnPrinter(QPainter& painter, TQuarvelBackground& surface);
    void PrintImageFile(TActionEval& run, bool inches);
    void PrintTextFile(TActionEval& run);
    void PaintDocument(QPainter& painter, QTextDocument& document, const std::string& header,
                       const std::string& footer, const std::string& fileName);
    void SetPrinterOrientation(TActionEval& run);
    void PrintSetup(TActionEval& run);

    TQVPageList& Pages;
    const TPublicationModel& Model;
    IWindowBoxes& Boxes;
    QWidget& Window;
    std::unique_ptr<QPrinter> PrinterPtr;
    int KeptCopies = 1;
    QString PdfFolder; // empty: the documents folder
    bool ForcePdf = false;
    // The file the print dialog left for the next job; later jobs of the
    // same command get names of their own beside it.
    QString DialogPdf;
    QString JobFolder; // where that file is: its siblings go there too
    QStringList WrittenPdfs;
};

} // namespace qv
