// Rich text: reading a 5 MB RTF document into a QTextDocument with our reader,
// against Qt's own setHtml of the same text as HTML (the goal is at most the
// time of setHtml), and the flow of a 1 MB text through 20 boxes: the whole
// chain, and the re-flow of one box after an edit (goal below 16 ms).
#include "text/qt/RichTextDocument.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <string>

using namespace qv;

namespace {

// A document of mixed paragraphs: plain, bold, italic, coloured, sized runs
// and a link in each, until its RTF is about `bytes` long.
QTextDocument& Sample(size_t bytes) {
    static QTextDocument* doc = nullptr;
    static size_t made = 0;
    if (doc && made == bytes)
        return *doc;
    delete doc;
    doc = new QTextDocument;
    made = bytes;
    QTextCursor cursor(doc);
    QTextCharFormat plain, bold, italic, red, big, link;
    plain.setFontFamilies({"Arial"});
    plain.setFontPointSize(10);
    bold = plain;
    bold.setFontWeight(QFont::Bold);
    italic = plain;
    italic.setFontItalic(true);
    red = plain;
    red.setForeground(QColor(200, 0, 0));
    big = plain;
    big.setFontPointSize(16);
    link = plain;
    link.setAnchor(true);
    link.setAnchorHref("GotoPage \"Two\"");
    link.setProperty(kLinkTargetProperty, QString("GotoPage \"Two\""));
    link.setFontUnderline(true);
    int n = 0;
    // Paragraphs are about 340 bytes of RTF each.
    const size_t paragraphs = bytes / 340;
    for (size_t i = 0; i < paragraphs; ++i) {
        if (i)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("Paragraph %1 begins in plain text, then ").arg(++n),
                          plain);
        cursor.insertText("some bold words", bold);
        cursor.insertText(QStringLiteral(", an italic caf\u00e9 and "), italic);
        cursor.insertText("red text", red);
        cursor.insertText(" with a ", plain);
        cursor.insertText("large", big);
        cursor.insertText(" word and a ", plain);
        cursor.insertText("link to a page", link);
        cursor.insertText(" before the end of the paragraph.", plain);
    }
    return *doc;
}

constexpr size_t kFiveMb = 5u << 20;

void BM_ReadRtf(benchmark::State& state) {
    const std::string rtf = SaveRtf(Sample(kFiveMb));
    for (auto _ : state) {
        QTextDocument doc;
        LoadRtf(doc, rtf);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.counters["bytes"] = static_cast<double>(rtf.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond)->MinTime(2);

// The reference: Qt reading the same text and formats as HTML.
void BM_SetHtml(benchmark::State& state) {
    const QString html = Sample(kFiveMb).toHtml();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.counters["bytes"] = static_cast<double>(html.toUtf8().size());
}
BENCHMARK(BM_SetHtml)->Unit(benchmark::kMillisecond)->MinTime(2);

// 20 boxes of 300 x 400 pixels over a 1 MB text, as a linked chain pours it.
void BM_FlowChain(benchmark::State& state) {
    QTextDocument whole;
    LoadRtf(whole, SaveRtf(Sample(1u << 20)));
    const QFont font("Arial", 10);
    for (auto _ : state) {
        int pos = 0;
        for (int box = 0; box < 20; ++box)
            pos = FitInBox(whole, pos, QSize(300, 400), font, 4);
        benchmark::DoNotOptimize(pos);
    }
}
BENCHMARK(BM_FlowChain)->Unit(benchmark::kMillisecond);

// One box re-flowed after an edit: the layout of the text it can hold.
void BM_FlowOneBox(benchmark::State& state) {
    QTextDocument whole;
    LoadRtf(whole, SaveRtf(Sample(1u << 20)));
    const QFont font("Arial", 10);
    const int start = whole.characterCount() / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(FitInBox(whole, start, QSize(300, 400), font, 4));
}
BENCHMARK(BM_FlowOneBox)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
