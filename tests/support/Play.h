// A publication written by a test and played by a main window in this
// process on the offscreen platform.
#pragma once

#include "Compiler.h"
#include "dialogs/QueryForm.h"
#include "shell/pages/QVPageList.h"
#include "shell/window/WorkForm.h"
#include "support/TempDir.h"
#include "support/UiApp.h"

#include <QBuffer>
#include <QTest>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

using namespace qv;

// Action lines as the definition holds them.
inline std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) {
        if (!out.empty())
            out += '\xB6';
        out += line;
    }
    return out;
}

// One object's definition lines.
inline std::string Obj(int type, const std::vector<std::string>& keys) {
    std::string text = "OBJECTTYPE=" + std::to_string(type) + "\r\n";
    for (const std::string& key : keys)
        text += key + "\r\n";
    return text;
}

inline std::string Append(const std::string& what) {
    return "SetVar \"Log\" \"[Log]" + what + ",\"";
}

inline std::string PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class TPlay {
public:
    explicit TPlay(const std::string& definition,
                   std::vector<std::pair<std::string, std::string>> files = {}) {
        qvtest::UiApp();
        TStoreWriter writer;
        writer.Add("RUNTIME.PUB", 1, definition);
        for (auto& [name, bytes] : files)
            writer.Add(name, 3, bytes); // a picture
        Start(writer);
    }
    // A publication compiled from its source folder.
    explicit TPlay(const TStoreWriter& writer) { Start(writer); }
    ~TPlay() { SetQueryResponder({}); }

    void Start(const TStoreWriter& writer) {
        qvtest::UiApp();
        WritePublication(writer, "", Tmp / "pub.qvp");
        Form = std::make_unique<TWorkForm>();
        Created = Form->Create(Tmp / "pub.qvp");
        if (Created != 0)
            return;
        Form->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return Form->Started(); }, 5000));
        Settle();
    }

    TWorkForm* operator->() { return Form.get(); }
    std::string Var(const std::string& name) { return Form->Vars().GetVariable(name); }
    // Lets posted messages and deferred changes happen.
    void Settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Runs a script as a menu item would (no navigation limits).
    void Run(const std::string& script) {
        Form->RunPublicationAction(script, {}, 0, 23);
        Settle();
    }
    QColor PixelAt(int x, int y) { return Form->PageList().grab().toImage().pixelColor(x, y); }

    qvtest::TTempDir Tmp;
    std::unique_ptr<TWorkForm> Form;
    int Created = -2;
};

// The object of that name, as a `T` (null when it is of another class); a
// name that is not there fails the test.
template <class T = TQuarvelObj> T* Find(TPlay& play, const char* name) {
    TQuarvelObj* object = play->FindObject(name);
    EXPECT_TRUE(object) << name;
    return qobject_cast<T*>(object);
}

inline QImage Grab(QWidget* widget) {
    return widget->grab().toImage();
}

} // namespace qvtest
