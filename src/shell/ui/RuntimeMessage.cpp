/*
 * Normalises the line breaks, prints the title and text as UTF-8 to standard error, then shows a
 * modal box unless the platform is offscreen or minimal.
 */
#include "shell/ui/RuntimeMessage.h"

#include "common/CodePage.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

namespace qv {

void ShowRuntimeMessage(const std::string& title, const std::string& text) {
    std::string plain;
    // Each CR, or CR LF pair, becomes one LF, so "a\r\nb" gives "a\nb".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            plain += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            plain += text[i];
        }
    }
    std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(title).c_str(), Cp1252ToUtf8(plain).c_str());
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal")
        return;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(Cp1252ToUtf8(title)),
                    QString::fromStdString(Cp1252ToUtf8(plain)), QMessageBox::Ok);
    box.exec();
}

} // namespace qv
