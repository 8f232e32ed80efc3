#include "platform/qt/FontSubstitutes.h"

#include <QFont>
#include <QString>
#include <utility>

namespace qv {

void InstallFontSubstitutes() {
    static const bool installed = [] {
        const QString sans = QStringLiteral("Liberation Sans");
        const QString serif = QStringLiteral("Liberation Serif");
        const QString mono = QStringLiteral("Liberation Mono");
        const std::pair<const char*, QString> table[] = {
            {"Arial", sans},
            {"Helvetica", sans},
            {"MS Sans Serif", sans},
            {"Microsoft Sans Serif", sans},
            {"Tahoma", sans},
            {"Arial Narrow", QStringLiteral("Liberation Sans Narrow")},
            {"Verdana", QStringLiteral("DejaVu Sans")},
            {"Times New Roman", serif},
            {"Times", serif},
            {"MS Serif", serif},
            {"Courier New", mono},
            {"Courier", mono},
            {"Symbol", QStringLiteral("Standard Symbols PS")},
        };
        for (const auto& [family, substitute] : table)
            QFont::insertSubstitution(QString::fromLatin1(family), substitute);
        return true;
    }();
    (void)installed;
}

} // namespace qv
