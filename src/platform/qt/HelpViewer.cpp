#include "platform/qt/HelpViewer.h"

#include "common/ServiceSlot.h"
#include "platform/qt/Headless.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <utility>

namespace qv {

namespace {

TServiceSlot<THelpOpener>& OpenerSlot() {
    static TServiceSlot<THelpOpener> slot;
    return slot;
}

THelpOpener& Opener() {
    return OpenerSlot().Get();
}

} // namespace

void SetHelpOpener(THelpOpener opener) {
    Opener() = std::move(opener);
}

THelpOpener* InstallHelpOpener(THelpOpener* opener) {
    return OpenerSlot().Install(opener);
}

bool OpenHelpFile(const std::string& hostPath, const std::string& topic) {
    if (Opener())
        return Opener()(hostPath, topic);
    if (hostPath.empty() || HeadlessPlatform())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(hostPath)));
}

} // namespace qv
