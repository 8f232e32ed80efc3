#include "platform/qt/HelpViewer.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace qv {

namespace {

std::function<bool(const std::string&, const std::string&)>& Opener() {
    static std::function<bool(const std::string&, const std::string&)> opener;
    return opener;
}

} // namespace

void SetHelpOpener(std::function<bool(const std::string&, const std::string&)> opener) {
    Opener() = std::move(opener);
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
