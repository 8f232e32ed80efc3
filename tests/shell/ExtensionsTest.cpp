// A publication that carries the sample plug-in and user functions, played
// in a window: loading from the store, messages at the window's moments,
// file parameters, streams, the plug-in's effect, and JavaScript functions.
#include "shell/transitions/TransitionPlayer.h"
#include "support/Play.h"
#include "system/PathMap.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace qv;
using qvtest::TPlay;

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kDefinition = "TITLE=Test\r\nSCREENWIDTH=64\r\nSCREENHEIGHT=48\r\n"
                                "NEWPAGE=One\r\nPAGECOLOR=255\r\n"
                                "NEWPAGE=Two\r\nPAGECOLOR=65280\r\nPAGEEFFECT=sample wipe\r\n";

const std::string kPicture = "not really a picture, but bytes of a known size";

TStoreWriter Publication(std::vector<std::pair<std::string, std::string>> functions = {}) {
    TStoreWriter writer;
    writer.Add("RUNTIME.PUB", 1, kDefinition);
    writer.Add("QVSample.so", 10, FileBytes(QV_SAMPLE_PLUGIN));
    writer.Add("pic.png", 3, kPicture);
    for (auto& [name, text] : functions)
        writer.Add(name, 2, text);
    return writer;
}

} // namespace

TEST(Extensions, SamplePlugInLoadsFromThePublication) {
    std::string extracted;
    {
        TPlay play(Publication());
        ASSERT_EQ(play.Created, 0);
        play.Run("SampleUpper \"abc\" \"Up\"\n"
                 "SampleFileSize \"pic.png\" \"Size\"\n"
                 "SampleStreamSize \"pic.png\" \"Streamed\"\n"
                 "SampleStreamSize \"missing.png\" \"NoStream\"\n"
                 "SampleQuery \"3\" \"\" \"Titles\"\n"
                 "SampleQuery \"11\" \"Two\" \"Picture\"\n"
                 "SampleQuery \"11\" \"Nowhere\" \"NoPicture\"");
        EXPECT_EQ(play.Var("Up"), "ABC");
        // A file parameter names the extracted copy on disk.
        EXPECT_EQ(play.Var("Size"), std::to_string(kPicture.size()));
        EXPECT_EQ(play.Var("Streamed"), std::to_string(kPicture.size()));
        EXPECT_EQ(play.Var("NoStream"), "-1");
        EXPECT_EQ(play.Var("Titles"), "One\r\nTwo\r\n");
        // A page's picture: green page Two, the page's size.
        const auto* picture = reinterpret_cast<const qv_image*>(std::stoull(play.Var("Picture")));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, 64);
        EXPECT_EQ(picture->height, 48);
        EXPECT_EQ(picture->pixels[5 * picture->stride / 4 + 5], 0xFF00FF00u);
        EXPECT_EQ(play.Var("NoPicture"), "(none)");

        // Loaded, then started; a page change names the new page.
        play.Run("GotoPage \"Two\"");
        EXPECT_EQ(play->CurrentPage(), 2);
        play.Run("SampleMessages \"Log\"");
        // (Moves and sizes of the window showing may come between.)
        const std::string log = play.Var("Log");
        EXPECT_EQ(log.rfind("9:0,", 0), 0u) << log;
        EXPECT_LT(log.find("1:0,"), log.find("6:2,")) << log;
        EXPECT_NE(log.find("6:2,"), std::string::npos) << log;

        for (const auto& group : play->Engine().Registry().Groups())
            if (group->Type == kGroupPlugIn)
                extracted = group->FileName;
        ASSERT_FALSE(extracted.empty());
        EXPECT_TRUE(std::filesystem::exists(MapToHostPath(extracted)));
    }
    // Unloaded with the window, and the copy made for loading is gone.
    EXPECT_FALSE(std::filesystem::exists(MapToHostPath(extracted)));
}

TEST(Extensions, PlugInEffectDrawsTheChange) {
    TPlay play(Publication());
    ASSERT_EQ(play.Created, 0);
    QWidget& pages = play->PageList();
    TTransitionRequest request;
    request.Host = &pages;
    request.Area = QRect(0, 0, 64, 48);
    request.Old = QImage(64, 48, QImage::Format_RGB32);
    request.Old.fill(Qt::red);
    request.New = QImage(64, 48, QImage::Format_RGB32);
    request.New.fill(Qt::blue);
    request.Name = "SAMPLE WIPE";
    // Halfway through, the left half is new and the right half old.
    QImage during;
    QTimer::singleShot(15, &pages, [&] {
        if (auto* overlay = pages.findChild<TTransitionOverlay*>())
            during = overlay->Frame;
    });
    EXPECT_TRUE(RenderTransition(request));
    ASSERT_FALSE(during.isNull());
    EXPECT_EQ(during.pixelColor(0, 10), QColor(Qt::blue));
    EXPECT_EQ(during.pixelColor(63, 10), QColor(Qt::red));
    EXPECT_TRUE(pages.findChildren<TTransitionOverlay*>().isEmpty());
    request.Name = "No Such Effect";
    EXPECT_FALSE(RenderTransition(request));
}

TEST(Extensions, JavaScriptFunctionsRunWithThePublicationObject) {
    TPlay play(Publication({
        {"double.js", "{Quarvel Function}\r\nLanguage=JScript\r\nParam=[Out]|Variable\r\n"
                      "Param=%N%|Number\r\n{End}\r\n"
                      "var base = Number(qvGetVar(\"Base\"));\r\n"
                      "Publication.qvSetVar(\"[Out]\", base + %N% * 2);\r\n"
                      "qvExecAction('SetVar \"Ran\" \"yes\"');\r\n"},
        {"broken.js", "{Quarvel Function}\r\nLanguage=JavaScript\r\n{End}\r\nthis is not (js"},
        {"old.vbs", "{Quarvel Function}\r\nLanguage=VBScript\r\n{End}\r\nMsgBox \"x\""},
    }));
    ASSERT_EQ(play.Created, 0);
    play.Run("SetVar \"Base\" \"100\"\nCall \"double.js\" \"[Total]\" \"3+1\"");
    EXPECT_EQ(play.Var("Total"), "108");
    EXPECT_EQ(play.Var("Ran"), "yes");
    EXPECT_EQ(play.Var("LastError"), "");

    // A script error stops the calling action with the engine's description;
    // a language nothing here runs is reported and the caller goes on.
    play.Run("Call \"broken.js\"\nSetVar \"After\" \"ran\"");
    EXPECT_NE(play.Var("LastError").find("SyntaxError"), std::string::npos)
        << play.Var("LastError");
    EXPECT_EQ(play.Var("After"), "");
    play.Run("Call \"old.vbs\"\nSetVar \"After\" \"ran\"");
    EXPECT_EQ(play.Var("LastError"), UnsupportedLanguageText("VBScript"));
    EXPECT_EQ(play.Var("After"), "ran");
}

TEST(Extensions, JavaScriptTimeoutInterruptsTheFunction) {
    TPlay play(Publication({{"loop.js", "{Quarvel Function}\r\nLanguage=JScript\r\n{End}\r\n"
                                        "for (;;) {}"}}));
    ASSERT_EQ(play.Created, 0);
    play.Run("SetVar \"WSHTimeOut\" \"100\"\nCall \"loop.js\"\nSetVar \"After\" \"ran\"");
    EXPECT_FALSE(play.Var("LastError").empty());
    EXPECT_EQ(play.Var("After"), "");
}

TEST(Extensions, PlugInDemoSamplePlays) {
    // The sample publication, compiled with the plug-in the build made.
    qvtest::TTempDir source;
    std::filesystem::copy(PLUGIN_DEMO_DIR, source.Str(), std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(QV_SAMPLE_PLUGIN, source / "QVSample.so");
    TPlay play(CompilePublication(source.Str(), {}));
    ASSERT_EQ(play.Created, 0);
    EXPECT_EQ(play.Var("Greeting"), "HELLO FROM THE SAMPLE PLUG-IN");
    EXPECT_EQ(play.Var("Twice"), "42");
    EXPECT_EQ(play.Var("Shout"), "QUARVEL!");
    play.Run("GotoNextPage");
    EXPECT_EQ(play->CurrentPage(), 2);
    EXPECT_EQ(play->PageList().grab().toImage().pixelColor(5, 5), QColor(0, 128, 0));
}
