#include "objects/inputs/EditMask.h"

namespace qv {

namespace {

// Characters Qt reads as mask commands; as literals they need a backslash.
bool QtSpecial(QChar c) {
    return QStringLiteral("AaNnXx90Dd#HhBb<>!{}[]\\").contains(c);
}

} // namespace

TEditMask ConvertEditMask(const QString& mask) {
    TEditMask out;
    // The fields: the mask up to the first ";" that no "\" escapes.
    qsizetype end = 0;
    while (end < mask.size() && mask[end] != ';')
        end += mask[end] == '\\' ? 2 : 1;
    end = std::min(end, mask.size());
    const QStringList rest = mask.mid(end + 1).split(';');
    if (end < mask.size() && !rest.isEmpty() && !rest[0].isEmpty())
        out.SaveLiterals = rest[0] != "0";
    if (end < mask.size() && rest.size() >= 2 && !rest[1].isEmpty())
        out.Blank = rest[1][0];

    auto literal = [&](QChar c) {
        if (QtSpecial(c))
            out.QtMask += '\\';
        out.QtMask += c;
        out.Literal.push_back(true);
    };
    auto slot = [&](char qt) {
        out.QtMask += QChar(qt);
        out.Literal.push_back(false);
    };
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case '!': // leading blanks are trimmed: nothing to show
            break;
        case '>':
            if (i + 1 < end && mask[i + 1] == '<') {
                out.QtMask += '!';
                ++i;
            } else {
                out.QtMask += '>';
            }
            break;
        case '<':
            out.QtMask += '<';
            break;
        case '\\':
            if (i + 1 < end)
                literal(mask[++i]);
            break;
        case 'L':
            slot('A');
            break;
        case 'l':
            slot('a');
            break;
        case 'A':
            slot('N');
            break;
        case 'a':
            slot('n');
            break;
        case 'C':
            slot('X');
            break;
        case 'c':
            slot('x');
            break;
        case '0':
            slot('9');
            break;
        case '9':
            slot('0');
            break;
        case '#':
            slot('#');
            break;
        case '_':
            literal(' ');
            break;
        default: // ":" and "/" show the separators as written
            literal(c);
            break;
        }
    }
    out.QtMask += ';';
    out.QtMask += out.Blank;
    return out;
}

QString MaskedValue(const TEditMask& mask, const QString& shown) {
    QString value;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const bool isLiteral = size_t(i) < mask.Literal.size() && mask.Literal[size_t(i)];
        if (isLiteral ? mask.SaveLiterals : shown[i] != mask.Blank)
            value += shown[i];
    }
    return value;
}

} // namespace qv
