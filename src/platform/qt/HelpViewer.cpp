#include "platform/qt/HelpViewer.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <utility>

namespace qv {

namespace {

THelpOpener* CurrentOpener = nullptr;

THelpOpener& Opener() {
    if (CurrentOpener)
        return *CurrentOpener;
    static THelpOpener opener;
    return opener;
}

} // namespace

void SetHelpOpener(THelpOpener opener) {
    Opener() = std::move(opener);
}

THelpOpener* InstallHelpOpener(THelpOpener* opener) {
    return std::exchange(CurrentOpener, opener);
}

bool OpenHelpFile(const std::string& hostPath, const std::string& topic) {
    if (Opener())
        return Opener()(hostPath, topic);
    const QString platform = QGuiApplication::platformName();
    if (hostPath.empty() || platform == "offscreen" || platform == "minimal")
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(hostPath)));
}

} // namespace qv
