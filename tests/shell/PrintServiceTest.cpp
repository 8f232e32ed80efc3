// The printing commands against the real PDF back-end: the files are read
// back with poppler's tools (page count, size, text) and rendered to compare
// a printed page with the page on screen.
#include "shell/print/PrintService.h"
#include "dialogs/PrintDialog.h"
#include "shell/app/RunMode.h"
#include "support/Play.h"
#include "support/TempDir.h"
#include "system/PathMap.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace qv;
using qvtest::PngBytes;
using qvtest::TPlay;

namespace {

// Runs a command-line tool and returns its standard output as UTF-8. A tool that cannot start, or
// does not finish within 30 seconds, yields an empty string, so the parsers below find no match
// and keep their zero defaults.
QString Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What pdfinfo reports about a file. A field stays 0 when its line is missing from the tool's
// output.
struct TPdfInfo {
    int Pages = 0;
    double Width = 0, Height = 0; // points
};

// Takes the page count from the "Pages:" line and the first page's width and height from "Page
// size: W x H". For example, "Page size: 612 x 792" gives Width 612 and Height 792.
TPdfInfo PdfInfo(const QString& file) {
    const QString out = Tool("pdfinfo", {file});
    TPdfInfo info;
    const auto pages = QRegularExpression("Pages:\\s+(\\d+)").match(out);
    const auto size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+)").match(out);
    if (pages.hasMatch())
        info.Pages = pages.captured(1).toInt();
    if (size.hasMatch()) {
        info.Width = size.captured(1).toDouble();
        info.Height = size.captured(2).toDouble();
    }
    return info;
}

// The first page rendered at `dpi`.
QImage Render(const QString& file, int dpi, const QString& tmp) {
    // With -singlefile, pdftoppm writes only the first page, to prefix.png with no page number, so
    // each call overwrites the same file in `tmp`. The image is converted to RGB32 so pixel
    // colours compare alike whatever format the PNG had.
    const QString prefix = tmp + "/render";
    Tool("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", file, prefix});
    return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel that is not white.
QRect InkBox(const QImage& image) {
    // A default QRect is null, and uniting a null rectangle with another gives the other, so the
    // first non-white pixel seeds the box. An all-white image returns a null rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Colours count as near when their red, green and blue differences add up to at most 40. For
// example, (250, 5, 0) against (255, 0, 0) differs by 10. This absorbs small shifts between the
// painted page and the rendered PDF.
bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           40;
}

// Two pages of 200 x 100: red with a blue box, and green.
std::string TwoPages(const std::string& header = "BYPASSPRINTDLG=Yes\r\n") {
    // The default header skips the print dialog so a job runs without a responder; passing ""
    // keeps the dialog, as the dialog test needs. Red's enter action appends R to Entered, which
    // shows whether printing entered a page.
    return "TITLE=Printing\r\nSCREENWIDTH=200\r\nSCREENHEIGHT=100\r\n" + header +
           "NEWPAGE=Red\r\nPAGECOLOR=255\r\nPGENTERACTION=SetVar \"Entered\" \"[Entered]R\"\r\n"
           "OBJECTTYPE=5\r\nNAME=Box\r\nX=20\r\nY=20\r\nW=40\r\nH=40\r\nFILLCOLOR=16711680\r\n"
           "LINEWIDTH=0\r\n"
           "NEWPAGE=Green\r\nPAGECOLOR=65280\r\n";
}

// Sends every print job of the played window to PDF files in the folder "printed" under the play's
// temporary folder.
struct TPrintPlay : TPlay {
    explicit TPrintPlay(const std::string& definition,
                        std::vector<std::pair<std::string, std::string>> files = {})
        : TPlay(definition, std::move(files)) {
        Out = QString::fromStdString(Tmp / "printed");
        Form->Printing().PrintToPdfIn(Out);
    }
    // Only PDF files, sorted by name, so a comparison with a list does not depend on the order the
    // jobs ran.
    QStringList Pdfs() const { return QDir(Out).entryList({"*.pdf"}, QDir::Files, QDir::Name); }
    QString Pdf(const QString& name) const { return Out + "/" + name; }
    QString Out;
};

// Installs a print dialog responder for its lifetime and removes it on destruction. Declared after
// the variables its lambda captures by reference, it is destroyed before them, so the responder
// never outlives what it uses.
struct TResponder {
    explicit TResponder(TPrintDialogResponder r) { SetPrintDialogResponder(std::move(r)); }
    ~TResponder() { SetPrintDialogResponder({}); }
};

} // namespace

TEST(Printing, APrintedPageIsThePagePainted) {
    // Both modes, passed as the second argument of PrintPage, must print the same page.
    for (const char* mode : {"", "Final"}) {
        SCOPED_TRACE(mode);
        TPrintPlay play(TwoPages());
        // The screen image is grabbed before printing, so the comparison uses the page as shown.
        const QImage screen = play->PageList().Page(1)->grab().toImage();
        play.Run(std::string("PrintPage \"Red\" \"") + mode + "\"");
        ASSERT_EQ(play.Pdfs(), QStringList{"Red.pdf"});
        const TPdfInfo info = PdfInfo(play.Pdf("Red.pdf"));
        EXPECT_EQ(info.Pages, 1);
        EXPECT_GT(info.Height, info.Width); // portrait paper

        const QImage paper = Render(play.Pdf("Red.pdf"), 50, play.Out);
        const QRect ink = InkBox(paper);
        // Fitted to the printable width, with the page's proportions.
        EXPECT_NEAR(double(ink.width()) / ink.height(), 2.0, 0.05);
        EXPECT_GT(ink.width(), paper.width() * 8 / 10);
        for (int y = 10; y < 100; y += 20) {
            for (int x = 10; x < 200; x += 20) {
                // Maps a page point onto the paper through the ink box. For example, x = 110 on
                // the 200-wide page falls at ink.left() + 110 * ink.width() / 200, just past the
                // middle. The loops sample the centre of each 20 x 20 cell.
                const QPoint at(ink.left() + x * ink.width() / 200,
                                ink.top() + y * ink.height() / 100);
                EXPECT_TRUE(Near(paper.pixelColor(at), screen.pixelColor(x, y)))
                    << x << "," << y << ": " << paper.pixelColor(at).name().toStdString()
                    << " printed, " << screen.pixelColor(x, y).name().toStdString() << " shown";
            }
        }
    }
}

TEST(Printing, PagesAreEachTheirOwnJobAndTheShownPageStays) {
    TPrintPlay play(TwoPages());
    // Green is shown first to check that printing every page leaves the shown page where it was.
    play->ChangePage(2, false);
    play->Vars().SetVariable("Entered", "");
    // "All" prints each page as its own job, in a file named after the page's title.
    play.Run("PrintPage \"All\" \"\"");
    EXPECT_EQ(play.Pdfs(), (QStringList{"Green.pdf", "Red.pdf"}));
    EXPECT_EQ(play->CurrentPage(), 2);
    EXPECT_EQ(play.Var("Entered"), ""); // printing runs no page actions
    const QImage green = Render(play.Pdf("Green.pdf"), 20, play.Out);
    // The centre of the ink lies on the green page colour.
    EXPECT_TRUE(Near(green.pixelColor(InkBox(green).center()), QColor(0, 255, 0)));

    // A list prints up to its first unknown title, which stops the script.
    play.Run("PrintPage \"green|Nowhere|Red\" \"\"\rSetVar \"After\" \"ran\"");
    // "green" finds page Green despite its case, and a second job of the same name gets " (2)"
    // instead of overwriting. Red, after the unknown title, is never printed.
    EXPECT_EQ(play.Pdfs(), (QStringList{"Green (2).pdf", "Green.pdf", "Red.pdf"}));
    EXPECT_NE(play.Var("LastError").find("\"Nowhere\"\rThis page does not exist."),
              std::string::npos)
        << play.Var("LastError");
    EXPECT_EQ(play.Var("After"), "");
}

TEST(Printing, PicturesPrintAtTheirSizeCentredOnThePaper) {
    // The left half is red and columns 20 to 39 are blue, so the two sides show the orientation
    // and the 2:1 shape shows whether proportions were kept.
    QImage picture(40, 20, QImage::Format_RGB888);
    picture.fill(QColor(255, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            picture.setPixelColor(x, y, QColor(0, 0, 255));
    TPrintPlay play(TwoPages(), {{"pic.png", PngBytes(picture)}});
    // A zero dimension follows from the other through the picture's 2:1 shape: width 2 gives
    // height 1, and height "1,5", written with a decimal comma, gives width 3. When both are
    // given, 1 x 3 prints without keeping the shape.
    struct TCase {
        const char* Script;
        double WidthInches, HeightInches; // 0: fitted to the page
    } cases[] = {
        {"PrintImageFileWH \"pic.png\" \"2\" \"0\"", 2, 1},
        {"PrintImageFileWH \"pic.png\" \"0\" \"1,5\"", 3, 1.5},
        {"PrintImageFileWH \"pic.png\" \"1\" \"3\"", 1, 3},
        {"PrintImageFile \"pic.png\" \"1500%\"", 2, 1}, // 600 x 300 printer pixels
        {"PrintImageFile \"pic.png\" \"\"", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        // Every case writes pic.png.pdf again, so the folder is cleared first to keep the name
        // free of a " (2)" suffix.
        QDir(play.Out).removeRecursively();
        play.Run(c.Script);
        ASSERT_EQ(play.Pdfs(), QStringList{"pic.png.pdf"});
        const TPdfInfo info = PdfInfo(play.Pdf("pic.png.pdf"));
        // At 72 dpi one pixel is one PDF point, so 2 inches is 144 pixels of ink, and a fitted
        // width compares directly with info.Width.
        const QImage paper = Render(play.Pdf("pic.png.pdf"), 72, play.Out);
        const QRect ink = InkBox(paper);
        if (c.WidthInches > 0) {
            EXPECT_NEAR(ink.width(), c.WidthInches * 72, 2);
            EXPECT_NEAR(ink.height(), c.HeightInches * 72, 2);
        } else {
            // A fitted picture's ink must be within a fifth of the paper width.
            EXPECT_NEAR(ink.width(), info.Width, info.Width / 5);
        }
        EXPECT_NEAR(ink.center().x(), paper.width() / 2.0, 4);
        EXPECT_NEAR(ink.center().y(), paper.height() / 2.0, 4);
        // Two pixels inside each edge, on the vertical middle, the paper must show red on the left
        // and blue on the right.
        EXPECT_TRUE(Near(paper.pixelColor(ink.left() + 2, ink.center().y()), Qt::red));
        EXPECT_TRUE(Near(paper.pixelColor(ink.right() - 2, ink.center().y()), Qt::blue));
    }
    // A missing picture prints nothing.
    QDir(play.Out).removeRecursively();
    play.Run("PrintImageFile \"missing.png\" \"100\"");
    EXPECT_TRUE(play.Pdfs().isEmpty());
}

TEST(Printing, OrientationTurnsThePaper) {
    TPrintPlay play(TwoPages());
    // The orientation stays set for later jobs until changed, and its value is matched regardless
    // of case.
    play.Run("SetPrinterOrientation \"landscape\"\rPrintPage \"Green\" \"\"");
    const TPdfInfo wide = PdfInfo(play.Pdf("Green.pdf"));
    EXPECT_GT(wide.Width, wide.Height);
    play.Run("SetPrinterOrientation \"Portrait\"\rPrintPage \"Red\" \"\"");
    const TPdfInfo tall = PdfInfo(play.Pdf("Red.pdf"));
    EXPECT_GT(tall.Height, tall.Width);
}

TEST(Printing, TextFilesPrintOnPagesWithHeaderAndFooter) {
    TPrintPlay play(TwoPages());
    std::string text;
    // Odd lines end in CR LF and even lines in LF alone, so both endings must break lines. The
    // file then ends with a line that has no ending and carries an accented letter.
    for (int i = 1; i <= 150; ++i)
        text += "Line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    play.Tmp.Write("notes.txt", text + "Caf\xE9 au lait");
    const std::string file = HostToWindowsPath(play.Tmp / "notes.txt");
    // LastError is preset so the check below shows that a successful print clears it.
    play->Vars().SetVariable("LastError", "old");
    play.Run("PrintTextFile \"Page &p of &n\" \"File &f\" \"" + file + "\"");
    EXPECT_EQ(play.Var("LastError"), "");
    ASSERT_EQ(play.Pdfs(), QStringList{"notes.txt.pdf"});
    const TPdfInfo info = PdfInfo(play.Pdf("notes.txt.pdf"));
    ASSERT_GE(info.Pages, 2);
    const QString words = Tool("pdftotext", {"-layout", play.Pdf("notes.txt.pdf"), "-"});
    EXPECT_TRUE(words.contains("Page 1 of " + QString::number(info.Pages)));
    // The last page must read "Page N of N".
    EXPECT_TRUE(words.contains(QString("Page %1 of %1").arg(info.Pages)));
    // The footer appears once on every page and carries the file name without its folder.
    EXPECT_EQ(words.count("File notes.txt"), info.Pages);
    EXPECT_TRUE(words.contains("Line 1\n"));
    EXPECT_TRUE(words.contains("Line 150\n"));
    EXPECT_TRUE(words.contains(QString::fromUtf8("Café au lait")));

    // Rich text prints as formatted text, never as its codes.
    play.Tmp.Write("styled.rtf",
                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\b bold\\b0  world\\par}");
    // Empty header and footer; the file's extension is what marks it as rich text here.
    play.Run("PrintDataFile \"\" \"\" \"" + HostToWindowsPath(play.Tmp / "styled.rtf") + "\"");
    const QString styled = Tool("pdftotext", {play.Pdf("styled.rtf.pdf"), "-"});
    EXPECT_TRUE(styled.contains("Hello bold world")) << styled.toStdString();
    EXPECT_FALSE(styled.contains("rtf1"));
    // pdffonts lists the fonts the file uses, so a bold face shows that the \b run printed in
    // bold.
    const QString fonts = Tool("pdffonts", {play.Pdf("styled.rtf.pdf")});
    EXPECT_TRUE(fonts.contains("Bold")) << fonts.toStdString();
}

TEST(Printing, ThePrintDialogDecidesUnlessBypassed) {
    TPrintPlay play(TwoPages(""));
    int asked = 0;
    bool confirm = false;
    std::vector<int> copies; // as each dialog opened
    // Counts each dialog, records the copy count it opened with, sets two copies and answers with
    // `confirm`.
    TResponder responder([&](QPrinter& printer) {
        ++asked;
        copies.push_back(printer.copyCount());
        printer.setCopyCount(2);
        return confirm;
    });
    // With `confirm` false, the Red job is cancelled and writes nothing.
    play.Run("PrintPage \"Red\" \"\"\rPrintImageFile \"none.png\" \"\"");
    EXPECT_EQ(asked, 1); // a missing picture asks nothing
    EXPECT_TRUE(play.Pdfs().isEmpty());
    confirm = true;
    play.Run("PrintPage \"Red|Green\" \"\"\rPrintSetup \"Setup\"");
    EXPECT_EQ(asked, 3); // once for both pages, once for the setup
    EXPECT_EQ(play.Pdfs(), (QStringList{"Green.pdf", "Red.pdf"}));
    EXPECT_EQ(play.Var("Setup"), "True");
    confirm = false;
    play.Run("PrintSetup \"Setup\"");
    EXPECT_EQ(play.Var("Setup"), "False");

    // The /B switch bypasses the dialog like the setting does.
    const TEntryPlan before = ProcessEntry();
    // /B is set for this one run, and the earlier entry plan is restored right after so later
    // tests do not inherit the switch.
    SetCommandLineText("/B");
    play.Run("PrintPage \"Green\" \"\"");
    SetProcessEntry(before);
    EXPECT_EQ(asked, 4);
    // The bypassed Green job adds a third file, since Green.pdf already exists.
    EXPECT_EQ(play.Pdfs().size(), 3);
    // Page and picture jobs start from one copy; the setup shows the last choice.
    EXPECT_EQ(copies, (std::vector<int>{1, 1, 2, 2}));
}
