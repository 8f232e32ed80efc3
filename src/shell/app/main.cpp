// quarvel: the runtime. It plays the publication appended to its own file or,
// as the player, the publication file named on its command line.

#include "common/CodePage.h"
#include "common/WinPathNames.h"
#include "dialogs/QueryForm.h"
#include "imaging/qt/QVImageView.h"
#include "shell/app/RunMode.h"
#include "shell/app/SaverPreview.h"
#include "shell/app/SingleInstance.h"
#include "shell/host/Services.h"
#include "shell/window/WorkForm.h"
#include "store/EmbeddedStore.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace qv;

namespace {

constexpr int kRegistryFlushDelayMs = 500;

std::string OwnFile(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0) : self.string();
}

bool FileHasStore(const std::string& path) {
    auto source = OpenFileSource(path);
    return source && TEmbeddedStore::HasAppendedStore(*source);
}

std::string BaseTitle(const std::string& file) {
    return Utf8ToCp1252(QFileInfo(QString::fromStdString(file)).completeBaseName().toStdString());
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else, so every part of the runtime finds its services.
    TServices services;
    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i)
        params.push_back(Utf8ToCp1252(argv[i]));
    const std::string ownFile = OwnFile(argv[0]);
    services.Entry = PlanEntry(ownFile, argv[0], params, FileHasStore(ownFile));
    const TEntryPlan& plan = services.Entry;

    // Changing the saver password belongs to a platform family that has no
    // counterpart here: the mode ends at once, as it does on later systems.
    if (plan.Action == TEntryPlan::kChangePassword)
        return 0;

    QApplication app(argc, argv);
    InstallMetafileTextPainter();
    // A burst of registry writes is saved once, shortly after it ends; the
    // services save whatever is left when the program ends.
    auto saveRegistry = [&services] {
        if (!services.RegistryStore.Flush())
            std::fprintf(stderr, "quarvel: registry not saved: %s\n",
                         services.RegistryStore.Problem().c_str());
    };
    services.RegistryStore.SetDirtyNotifier(
        [saveRegistry] { QTimer::singleShot(kRegistryFlushDelayMs, saveRegistry); });
    if (plan.Action == TEntryPlan::kPreview &&
        RunSaverPreview(plan.RunMode.ParentWindow, plan.PublicationFile))
        return 0;

    if (plan.PlayerMode && (plan.PublicationFile.empty() ||
                            !QFileInfo(QString::fromStdString(plan.PublicationFile)).isFile()))
        ShowQueryForm(nullptr, {kPlayerTitle, kNotAnApplication, {"OK"}, {}});

    // Messages before the definition is read carry the file's name as title.
    QApplication::setApplicationName(QString::fromStdString(
        Cp1252ToUtf8(BaseTitle(plan.PlayerMode ? ownFile : plan.PublicationFile))));
    int code = 0;
    {
        TSingleInstance single(
            QString::fromStdString(Cp1252ToUtf8(BaseTitle(plan.PublicationFile))));
        TWorkForm window;
        window.AcceptStore = [&](const TEmbeddedStore& store) {
            if (!store.Header().SingleInstance || single.Acquire())
                return true;
            single.HandOver(QByteArray::fromStdString(ProcessEntry().CommandLine),
                            static_cast<quint32>(params.size()));
            return false;
        };
        const int created = window.Create(plan.PublicationFile);
        // A second copy that handed its command line over, or a start password
        // not given: the program ends quietly.
        if (created == TWorkForm::kHandedOver || created == TWorkForm::kRefused)
            return 0;
        if (created != 0)
            return 1;
        QObject::connect(&single, &TSingleInstance::commandLineReceived, &window,
                         [&window](const QByteArray& text, quint32) {
                             SetCommandLineText(text.toStdString());
                             window.CommandLineChanged();
                             if (window.isMinimized())
                                 window.showNormal();
                             window.raise();
                             window.activateWindow();
                         });
        window.show();
        code = app.exec();
    } // the window's end: plug-ins unloaded, extracted files deleted, the instance lock freed
    // Nothing after this saves anything but the registry, and a clipboard
    // the program still owns, which Qt's own teardown hands over to the
    // desktop's clipboard keeper. Otherwise the program ends here rather than
    // tearing down Qt and its fonts, which costs time and keeps nothing.
    saveRegistry();
    if (!QGuiApplication::clipboard()->ownsClipboard()) {
        std::fflush(nullptr);
        ::_exit(code);
    }
    return code;
}
