// A sink for the RTF reader that records what it is handed, for the reader's
// tests and the fuzz target's checks.
#pragma once

#include "text/RtfReader.h"

#include <string>
#include <vector>

namespace qvtest {

class TRtfRecorder : public qv::IRtfSink {
public:
    struct TRun {
        std::string Text;
        qv::TRtfCharFormat Format;
    };
    std::vector<TRun> Runs;
    std::vector<qv::TRtfParaFormat> Paragraphs; // the last one closed by End
    std::vector<qv::TRtfPicture> Pictures;
    std::string Events; // "text", "par", "bookmark+name", "pict", space-separated

    void Text(std::string_view utf8, const qv::TRtfCharFormat& format) override {
        Runs.push_back({std::string(utf8), format});
        Event("text");
        if (!format.Hidden)
            Visible += utf8;
    }
    void Paragraph(const qv::TRtfParaFormat& format, const qv::TRtfCharFormat&) override {
        Paragraphs.push_back(format);
        Visible += '\n';
        Event("par");
    }
    void End(const qv::TRtfParaFormat& format, const qv::TRtfCharFormat&) override {
        Paragraphs.push_back(format);
    }
    void Bookmark(std::string_view name, bool start) override {
        Event((start ? "bookmark+" : "bookmark-") + std::string(name));
    }
    void Picture(const qv::TRtfPicture& picture, const qv::TRtfCharFormat&) override {
        Pictures.push_back(picture);
        Visible += "[pict]";
        Event("pict");
    }

    // The visible text, paragraphs joined by "\n".
    const std::string& Shown() const { return Visible; }

    // The format of the run that holds `text`; a default format when none does.
    qv::TRtfCharFormat FormatOf(const std::string& text) const {
        for (const TRun& run : Runs)
            if (run.Text.find(text) != std::string::npos)
                return run.Format;
        return {};
    }

private:
    std::string Visible;

    void Event(const std::string& e) {
        // Consecutive runs of text count as one event.
        if (e == "text" && Events.size() >= 4 && Events.compare(Events.size() - 4, 4, "text") == 0)
            return;
        if (!Events.empty())
            Events += ' ';
        Events += e;
    }
};

} // namespace qvtest
