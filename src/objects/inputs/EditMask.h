// Input masks of entry fields as publications write them ("EDITMASK="):
// "mask;save literals;blank character", turned into Qt's mask notation and
// back into the value the field's variable receives.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace qv {

struct TEditMask {
    QString QtMask; // for QLineEdit::setInputMask, with its blank character
    QChar Blank = '_';
    bool SaveLiterals = true;
    // One entry per shown position: true where the mask shows a literal.
    std::vector<bool> Literal;
};

TEditMask ConvertEditMask(const QString& mask);

// The value of a field from what it shows: blanks dropped, literals kept
// only when the mask saves them.
QString MaskedValue(const TEditMask& mask, const QString& shown);

} // namespace qv
